#ifndef ITEMBATCH_H
#define ITEMBATCH_H

class QTableWidget;
class QTableWidgetItem;

// Places many items with the model's signals blocked, and one dataChanged for the
// changed rectangle at the end. The grid's size must not change meanwhile.
class ItemBatch
{
public:
    explicit ItemBatch(QTableWidget *grid);
    ~ItemBatch();
    ItemBatch(const ItemBatch &) = delete;
    ItemBatch &operator=(const ItemBatch &) = delete;

    // Deletes the cell's earlier item.
    void place(int row, int column, QTableWidgetItem *item);

private:
    QTableWidget *grid;
    bool wasBlocked;
    // QTableModel::tableItems; null where the grid sorts, which only
    // QTableWidget::setItem knows how to do.
    QTableWidgetItem **cells;
    int columnCount;
    int top, left, bottom = -1, right = -1;
};

#endif
