#ifndef GRIDMEMORY_H
#define GRIDMEMORY_H

#include <QtGlobal>

// What filling the grid with a parsed table costs, estimated before the grid
// is touched, so that a table too large for the memory left is refused
// rather than ending the program half-way. The estimate is at least what the
// fill takes, in memory used and in address space (which Windows commits),
// and at most a tenth more, with the allocator in use (README.md, "Large
// files"). The loaded file's bytes, which the items point into, are in
// memory already and not in it.
namespace gridmemory {

// What the allocator takes for the two blocks of a cell that holds an item,
// its CellItem and the item's QTableWidgetItemPrivate, its rounding and
// bookkeeping included, a little above what it has been measured to take:
// the C library's figure, unless the allocator's own source (in
// src/allocator) sets its own before main.
constexpr qint64 kCLibraryItemBytes = 100;
inline qint64 itemBytes = kCLibraryItemBytes;

// The bytes the grid takes for rows x columns cells of which `items` hold
// an item: the items; every cell's pointer, empty or not, in
// QTableModel::tableItems; and every row's pointer in
// QTableModel::verticalHeaderItems and its QHeaderView section. Those three
// are QVectors, counted with the unused capacity they grow to.
qint64 gridBytes(qint64 rows, qint64 columns, qint64 items);

// What a command that reshapes the grid from oldRows x oldColumns to rows x
// columns, with newItems new items, takes at its peak beyond what the grid
// holds now: the new items; the copies made before the grid changes, a
// pointer a new cell; and the QVectors of cells and of rows, which grow by
// allocating new ones while the old ones are still there.
qint64 reshapeBytes(qint64 oldRows, qint64 oldColumns, qint64 rows, qint64 columns, qint64 newItems);

// What copying a text of this many units to the clipboard takes: the text,
// and the copy the desktop's clipboard makes of it in its own encoding
// when another program pastes (UTF-8, up to three bytes a unit).
qint64 clipboardBytes(qint64 units);

// Bytes in whole megabytes, for Table::memoryRefusal's messages: what is
// needed rounded up, what is left rounded down.
qint64 megabytesUp(qint64 bytes);
qint64 megabytesDown(qint64 bytes);

} // namespace gridmemory

#endif
