#ifndef TABLEMEMORY_H
#define TABLEMEMORY_H

#include <QtGlobal>

// What filling the grid with a parsed table costs, estimated before the grid
// is touched, so that a table too large for the memory left is refused
// rather than ending the program half-way.
namespace tablememory {

// The grid's bytes for a cell holding an item, beyond the decoded text,
// which is in memory already and which the items point into: the item
// (the toolkit's bare item, with the field's offset in its padding), the
// toolkit's private part of it, the model's pointer to it, the allocator's
// overhead. The benchmark's "grid alone" figure with mimalloc, which the
// editor uses, is 69 at 1 and at 4 million cells; filling grids of other
// shapes in the tests takes up to 105 with the C library's allocator
// (tst_memory_limit), which rounds both allocations up, in resident memory
// and in address space alike. A fifth on top of the largest.
constexpr qint64 kBytesPerCell = 128;

// An empty cell, past the end of a short row, costs the model's pointer.
constexpr qint64 kBytesPerEmptyCell = qint64(sizeof(void *));

// Each row adds a header section and a header item pointer: some 15 bytes
// measured with one column, doubled.
constexpr qint64 kBytesPerRow = 32;

// The bytes the grid takes for rows x columns cells of which `items` hold
// an item.
qint64 gridBytes(qint64 rows, qint64 columns, qint64 items);

} // namespace tablememory

#endif
