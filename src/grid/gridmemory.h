#ifndef GRIDMEMORY_H
#define GRIDMEMORY_H

#include <QtGlobal>

// What filling or reshaping the grid costs, estimated before it is touched: at
// least what it takes (memory and address space), at most a tenth more, the
// loaded file's bytes not counted (README.md, "Large files").
namespace gridmemory {

// An item's two blocks (CellItem, QTableWidgetItemPrivate) with the allocator's
// rounding: the C library's, unless src/allocator sets its own before main.
constexpr qint64 kCLibraryItemBytes = 100;
inline qint64 itemBytes = kCLibraryItemBytes;

// Bytes for rows x columns cells of which `items` hold an item: the items,
// QTableModel::tableItems (every cell), QTableModel::verticalHeaderItems and
// the QHeaderView sections (every row), each vector counted as it grows.
qint64 gridBytes(qint64 rows, qint64 columns, qint64 items);

// The peak beyond what the grid holds of reshaping it from oldRows x oldColumns
// to rows x columns with newItems new items: the items, a pointer a new cell
// for the copies, and new cell and row vectors while the old ones still live.
qint64 reshapeBytes(qint64 oldRows, qint64 oldColumns, qint64 rows, qint64 columns, qint64 newItems);

// Copying `units` UTF-16 units to the clipboard: the text, and the desktop
// clipboard's UTF-8 copy for other programs (up to three bytes a unit).
qint64 clipboardBytes(qint64 units);

// Whole megabytes for messages: what is needed rounded up, what is left down.
qint64 megabytesUp(qint64 bytes);
qint64 megabytesDown(qint64 bytes);

} // namespace gridmemory

#endif
