/*
 * Writes items straight into the grid's cell table while its model is silent, or through setItem
 * where the grid sorts, and grows a rectangle that the destructor announces in one signal.
 */
#include "grid/itembatch.h"

#include "grid/itemtable.h"

#include <QTableWidget>
#include <algorithm>
#include <climits>

ItemBatch::ItemBatch(QTableWidget *grid)
    : grid(grid)
    , wasBlocked(grid->model()->blockSignals(true))
    , cells(grid->isSortingEnabled() ? nullptr : itemtable::cells(grid))
    , columnCount(grid->columnCount())
    , top(INT_MAX)
    , left(INT_MAX)
{
}

ItemBatch::~ItemBatch()
{
    QAbstractItemModel *model = grid->model();
    // Restored before the emit, which a model still blocked would swallow.
    model->blockSignals(wasBlocked);
    if (bottom >= 0)
        emit model->dataChanged(model->index(top, left), model->index(bottom, right));
}

void ItemBatch::place(int row, int column, QTableWidgetItem *item)
{
    if (!cells) {
        grid->setItem(row, column, item);
    } else {
        const int index = row * columnCount + column;
        QTableWidgetItem *&cell = cells[index];
        // Discarding here would delete the very item being placed.
        if (cell == item)
            return;
        itemtable::discard(cell);
        if (item)
            itemtable::adopt(grid, item, index);
        cell = item;
    }
    top = std::min(top, row);
    left = std::min(left, column);
    bottom = std::max(bottom, row);
    right = std::max(right, column);
}
