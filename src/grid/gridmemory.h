#ifndef GRIDMEMORY_H
#define GRIDMEMORY_H

#include <QtGlobal>

// What filling or reshaping the grid costs, estimated before it is touched: at
// least what it takes, at most a tenth more (README.md, "Large files").
namespace gridmemory {

// An item's two blocks as the C library rounds them; src/allocator may set another before main.
constexpr qint64 kCLibraryItemBytes = 100;
inline qint64 itemBytes = kCLibraryItemBytes;

// Bytes for rows x columns cells of which `items` hold an item, the loaded
// file's bytes not counted.
qint64 gridBytes(qint64 rows, qint64 columns, qint64 items);

// The peak beyond what the grid holds of reshaping it to rows x columns with
// newItems new items.
qint64 reshapeBytes(qint64 oldRows, qint64 oldColumns, qint64 rows, qint64 columns, qint64 newItems);

// The text of `units` UTF-16 units and the desktop clipboard's UTF-8 copy of it.
qint64 clipboardBytes(qint64 units);

} // namespace gridmemory

#endif
