#ifndef GRIDMEMORY_H
#define GRIDMEMORY_H

#include <QtGlobal>

// What filling the grid with a parsed table costs, estimated before the grid
// is touched, so that a table too large for the memory left is refused
// rather than ending the program half-way.
namespace gridmemory {

// The grid's bytes for a cell holding an item, beyond the decoded text,
// which is in memory already and which the items point into: the CellItem
// (a bare QTableWidgetItem, with the field's offset in its padding), its
// QTableWidgetItemPrivate, its pointer in QTableModel::tableItems, the
// allocator's overhead. A fifth above the most that filling a grid has been measured to
// take, with mimalloc and with the C library's allocator, which rounds both
// allocations up (the benchmark's "grid alone" row, tst_memory_limit).
constexpr qint64 kBytesPerCell = 128;

// An empty cell, past the end of a short row, costs its null pointer in
// QTableModel::tableItems.
constexpr qint64 kBytesPerEmptyCell = qint64(sizeof(void *));

// Each row adds a QHeaderView section and a pointer in
// QTableModel::verticalHeaderItems: twice what one row has been measured to
// take.
constexpr qint64 kBytesPerRow = 32;

// The bytes the grid takes for rows x columns cells of which `items` hold
// an item, with the unused capacity of QTableModel::tableItems, which
// Windows commits.
qint64 gridBytes(qint64 rows, qint64 columns, qint64 items);

// What a command that reshapes the grid from oldRows x oldColumns to rows x
// columns, with newItems new items, takes at its peak beyond what the grid
// holds now: the new cells and rows; the copies made before the grid
// changes, a pointer a new cell; and QTableModel::tableItems, a QVector,
// which grows by allocating a new one of up to the next power of two of
// bytes while the old one is still there.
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
