#ifndef ITEMTABLE_H
#define ITEMTABLE_H

#include "base/progress.h"

#include <QVector>
#include <thread>

class QTableWidget;
class QTableWidgetItem;

// QTableModel::tableItems, a QTableWidget's item pointers row after row, used
// where QTableWidget's public functions cost a QModelIndex per cell or move every
// later pointer per row. The one user of Qt 5's private headers; leaves grid,
// items and views as QTableWidget's own functions would.
namespace itemtable {

// Deletes items no grid holds on a thread of its own, one batch at a time
// (dispose, wait and the destructor wait for the one before). Safe because an
// item is no QObject and discard() clears its grid before deleting it.
class ItemDisposal
{
public:
    ItemDisposal() = default;
    ~ItemDisposal();
    ItemDisposal(const ItemDisposal &) = delete;
    ItemDisposal &operator=(const ItemDisposal &) = delete;

    // Takes the items (nulls are passed over) and deletes them.
    void dispose(QVector<QTableWidgetItem *> items);
    void wait();

private:
    void deleteBatch();

    QVector<QTableWidgetItem *> batch; // the worker's while it runs
    std::thread worker;
};

// QTableModel::tableItems, row after row, to write: a cell may be set to an
// item that adopt() was told of.
QTableWidgetItem **cells(QTableWidget *grid);
// The same to read, from any thread while the grid does not change, without
// the QModelIndex that QTableWidget::item makes per cell.
QTableWidgetItem *const *cells(const QTableWidget *grid);
// Makes the item the grid's at that index, as QTableModel::setItem does but
// without emitting dataChanged.
void adopt(QTableWidget *grid, QTableWidgetItem *item, int index);
// Deletes an item that tableItems no longer holds; null is passed over.
void discard(QTableWidgetItem *item);

// Moves each item pointer once. Allocates and reports progress before the grid
// changes, so std::bad_alloc leaves it as it was.
void appendColumns(QTableWidget *grid, int count, const Progress &progress = {});

// Rebuilds the grid from its own cells: new (r, c) holds old (rowSources[r],
// columnSources[c]); a source of -1 gives empty cells and no header item, and
// each old row or column feeds at most one new one. Dropped items go to the
// disposal, their header items are deleted. The views see every row and column
// removed and the new ones inserted: the caller sets selection, current cell
// and QHeaderView sizes again. An editor on a kept cell stays (as with
// QTableWidget::removeRow), others close unsaved. Allocates as appendColumns.
void renumber(QTableWidget *grid, const QVector<int> &rowSources, const QVector<int> &columnSources,
              ItemDisposal &disposal, const Progress &progress = {});

// Removes count rows from first on, as QTableModel::removeRows does, handing
// their items to the disposal; copies the smaller part (removed or kept) before
// the grid changes. Later items' QTableWidgetItemPrivate::id hints go stale, as
// QTableModel leaves them.
void removeRows(QTableWidget *grid, int first, int count, ItemDisposal &disposal);

} // namespace itemtable

#endif
