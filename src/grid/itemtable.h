#ifndef ITEMTABLE_H
#define ITEMTABLE_H

#include "base/progress.h"

#include <QVector>
#include <thread>

class QTableWidget;
class QTableWidgetItem;

// QTableModel::tableItems, a QTableWidget's item pointers, one a cell, row
// after row, reached directly where QTableWidget's public functions would
// make a QModelIndex for every cell read or placed, or move every later
// pointer once per row. This is the one place that reads Qt 5's private
// qtablewidget_p.h and qabstractitemview_p.h; what it does leaves the grid,
// its items and its views as QTableWidget's own functions leave them.
namespace itemtable {

// Deletes items that no grid holds any more on a thread of its own, so that
// a command that removes many need not wait while they go; an item is no
// QObject, and once discard() has cleared its grid its destructor touches
// nothing the grid uses. One batch at a time: a new batch, wait() and the
// destructor wait for the one before.
class ItemDisposal
{
public:
    ItemDisposal() = default;
    ~ItemDisposal();
    ItemDisposal(const ItemDisposal &) = delete;
    ItemDisposal &operator=(const ItemDisposal &) = delete;

    // Deletes the items (null pointers are passed over); they are the
    // disposal's from now on.
    void dispose(QVector<QTableWidgetItem *> items);
    void wait();

private:
    void deleteBatch();

    QVector<QTableWidgetItem *> batch; // the worker's while it runs
    std::thread worker;
};

// QTableModel::tableItems, row after row, ready to be written to: a cell's
// pointer may be set to an item that adopt() has been told of.
QTableWidgetItem **cells(QTableWidget *grid);
// The same for reading, from any thread while the grid does not change:
// QTableWidget::item makes a QModelIndex for every cell, which work on
// millions of cells feels.
QTableWidgetItem *const *cells(const QTableWidget *grid);
// Makes the item the grid's, at the index in cells(), as QTableModel::setItem
// does, but without emitting dataChanged.
void adopt(QTableWidget *grid, QTableWidgetItem *item, int index);
// Deletes an item that tableItems no longer holds; null is passed over.
void discard(QTableWidgetItem *item);

// Moves each item pointer once. The new table of pointers is made before the
// grid changes, so std::bad_alloc leaves the grid as it was; progress is
// reported while the grid is still as it was.
void appendColumns(QTableWidget *grid, int count, const Progress &progress = {});

// Rebuilds the grid from its own cells: new row r, column c holds what old
// row rowSources[r], column columnSources[c] held (a source of -1 gives
// empty cells and no header item; each old row or column is the source of
// at most one new one). Every kept pointer moves once; the items of cells
// no longer shown go to the disposal, and their header items are deleted.
// The views learn of it as if every row and column had been removed and
// the new ones inserted, so the selection, the current cell and the
// QHeaderView section sizes are the caller's to set again; an editor open
// on a cell that stays stays on it, as QTableWidget::removeRow and
// removeColumn keep it, and the others close unsaved. What is allocated
// comes before the grid changes, as for appendColumns.
void renumber(QTableWidget *grid, const QVector<int> &rowSources, const QVector<int> &columnSources,
              ItemDisposal &disposal, const Progress &progress = {});

// Removes count rows from first on, as QTableModel::removeRows does, handing
// their items to the disposal; of the pointers it copies the smaller part,
// the removed ones or the kept ones, before the grid changes. The later
// items' QTableWidgetItemPrivate::id hints go stale, as QTableModel leaves
// them (QTableModel::index then searches for such an item).
void removeRows(QTableWidget *grid, int first, int count, ItemDisposal &disposal);

} // namespace itemtable

#endif
