#ifndef ITEMBATCH_H
#define ITEMBATCH_H

class QTableWidget;
class QTableWidgetItem;

// Places many items in the grid at once: each item goes straight into the
// toolkit's table of pointers (itemtable.h), and the view is told of the
// whole changed rectangle once when the batch ends, rather than once per
// item. The grid's size must not change meanwhile.
class ItemBatch
{
public:
    explicit ItemBatch(QTableWidget *grid);
    ~ItemBatch();
    ItemBatch(const ItemBatch &) = delete;
    ItemBatch &operator=(const ItemBatch &) = delete;

    // Puts the item in the cell, deleting the cell's earlier item.
    void place(int row, int column, QTableWidgetItem *item);

private:
    QTableWidget *grid;
    bool wasBlocked;
    // The toolkit's table of pointers, written to directly; none where the
    // grid sorts, which only the toolkit's setItem knows how to do.
    QTableWidgetItem **cells;
    int columnCount;
    int top, left, bottom = -1, right = -1;
};

#endif
