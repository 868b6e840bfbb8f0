#ifndef ITEMTABLE_H
#define ITEMTABLE_H

#include "base/progress.h"

#include <QVector>
#include <thread>

class QTableWidget;
class QTableWidgetItem;

// QTableModel::tableItems, a QTableWidget's item pointers row after row, through Qt 5's
// private headers, leaving grid, items and views as QTableWidget's own functions would.
namespace itemtable {

// Deletes items no grid holds on a thread of its own, a batch at a time, each
// call waiting for the batch before. Safe: an item is no QObject, and discard()
// clears its grid first.
class ItemDisposal
{
public:
    ItemDisposal() = default;
    ~ItemDisposal();
    ItemDisposal(const ItemDisposal &) = delete;
    ItemDisposal &operator=(const ItemDisposal &) = delete;

    // Nulls are passed over.
    void dispose(QVector<QTableWidgetItem *> items);
    void wait();

private:
    void deleteBatch();

    QVector<QTableWidgetItem *> batch; // the worker's while it runs
    std::thread worker;
};

// To write: a cell may be set to an item that adopt() was told of.
QTableWidgetItem **cells(QTableWidget *grid);
// To read, from any thread while the grid does not change.
QTableWidgetItem *const *cells(const QTableWidget *grid);
// Makes the item the grid's at that index, as QTableModel::setItem does but
// without emitting dataChanged.
void adopt(QTableWidget *grid, QTableWidgetItem *item, int index);
// Deletes an item that tableItems no longer holds; null is passed over.
void discard(QTableWidgetItem *item);

// Allocates, and reports progress, before the grid changes: std::bad_alloc
// leaves it as it was.
void appendColumns(QTableWidget *grid, int count, const Progress &progress = {});

// New (r, c) holds old (rowSources[r], columnSources[c]), -1 giving an empty cell
// and no header; each old row or column feeds at most one new one. Dropped items go
// to the disposal. The views see every row and column replaced: the caller sets
// selection, current cell and section sizes again. Allocates as appendColumns.
// Editors of kept cells stay.
void renumber(QTableWidget *grid, const QVector<int> &rowSources, const QVector<int> &columnSources,
              ItemDisposal &disposal, const Progress &progress = {});

// As QTableModel::removeRows, the items going to the disposal; allocates before
// the grid changes. Later items' id hints go stale, as QTableModel leaves them.
void removeRows(QTableWidget *grid, int first, int count, ItemDisposal &disposal);

} // namespace itemtable

#endif
