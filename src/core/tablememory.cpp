/*
 * Prices a grid by its filled cells, empty cells and rows.
 */
#include "tablememory.h"

namespace tablememory {

qint64 gridBytes(qint64 rows, qint64 columns, qint64 items)
{
    return items * kBytesPerCell + (rows * columns - items) * kBytesPerEmptyCell + rows * kBytesPerRow;
}

} // namespace tablememory
