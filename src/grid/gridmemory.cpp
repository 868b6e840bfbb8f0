#include "grid/gridmemory.h"

#include <algorithm>

namespace gridmemory {

namespace {

// QTableModel::tableItems for this many cells as allocated: QVector grows to the next power of two of bytes. Windows commits all of
// it, and refuses what it cannot commit; Linux only what is touched.
qint64 pointerTableBytes(qint64 cells)
{
    qint64 table = 1;
    while (table < cells * qint64(sizeof(void *)))
        table *= 2;
    return table;
}

} // namespace

qint64 gridBytes(qint64 rows, qint64 columns, qint64 items)
{
    const qint64 cells = rows * columns;
    // Each cell's pointer is in kBytesPerCell or kBytesPerEmptyCell; the
    // table's unused capacity comes on top.
    const qint64 unusedCapacity = cells > 0 ? pointerTableBytes(cells) - cells * qint64(sizeof(void *)) : 0;
    return items * kBytesPerCell + (cells - items) * kBytesPerEmptyCell + rows * kBytesPerRow + unusedCapacity;
}

qint64 reshapeBytes(qint64 oldRows, qint64 oldColumns, qint64 rows, qint64 columns, qint64 newItems)
{
    const qint64 oldCells = oldRows * oldColumns;
    const qint64 cells = rows * columns;
    const qint64 newCells = std::max<qint64>(0, cells - oldCells);
    qint64 bytes = newItems * kBytesPerCell + std::max<qint64>(0, newCells - newItems) * kBytesPerEmptyCell
        + std::max<qint64>(0, rows - oldRows) * kBytesPerRow;
    bytes += newCells * qint64(sizeof(void *)); // the copies, made first
    if (cells > oldCells)
        bytes += pointerTableBytes(cells);
    return bytes;
}

qint64 clipboardBytes(qint64 units)
{
    return units * (2 + 3);
}

namespace {
constexpr qint64 kMiB = qint64(1) << 20;
}

qint64 megabytesUp(qint64 bytes)
{
    return (bytes + kMiB - 1) / kMiB;
}

qint64 megabytesDown(qint64 bytes)
{
    return bytes / kMiB;
}

} // namespace gridmemory
