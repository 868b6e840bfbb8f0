#include "grid/gridmemory.h"

#include <QArrayData>

#include <algorithm>

namespace gridmemory {

namespace {

// A QVector as QArrayData::allocate's Grow option sizes it: the next power of two
// above its elements and header, all of which Windows commits.
qint64 grownVectorBytes(qint64 count, qint64 elementBytes)
{
    if (count <= 0)
        return 0;
    const qint64 needed = qint64(sizeof(QArrayData)) + count * elementBytes;
    qint64 bytes = 1;
    while (bytes <= needed)
        bytes *= 2;
    return bytes;
}

// QTableModel::tableItems.
qint64 cellTableBytes(qint64 cells)
{
    return grownVectorBytes(cells, qint64(sizeof(void *)));
}

// QTableModel::verticalHeaderItems and the vertical QHeaderViewPrivate::sectionItems.
qint64 rowTablesBytes(qint64 rows)
{
    return grownVectorBytes(rows, qint64(sizeof(void *))) + grownVectorBytes(rows, qint64(2 * sizeof(int)));
}

} // namespace

qint64 gridBytes(qint64 rows, qint64 columns, qint64 items)
{
    return items * itemBytes + cellTableBytes(rows * columns) + rowTablesBytes(rows);
}

qint64 reshapeBytes(qint64 oldRows, qint64 oldColumns, qint64 rows, qint64 columns, qint64 newItems)
{
    const qint64 oldCells = oldRows * oldColumns;
    const qint64 cells = rows * columns;
    qint64 bytes = newItems * itemBytes;
    // The copies, made before the grid changes.
    bytes += std::max<qint64>(0, cells - oldCells) * qint64(sizeof(void *));
    if (cells > oldCells)
        bytes += cellTableBytes(cells);
    if (rows > oldRows)
        bytes += rowTablesBytes(rows);
    return bytes;
}

qint64 clipboardBytes(qint64 units)
{
    return units * (2 + 3);
}

} // namespace gridmemory
