#ifndef ITEMTABLE_H
#define ITEMTABLE_H

#include "format/progress.h"

#include <QVector>
#include <thread>

class QTableWidget;
class QTableWidgetItem;

// The toolkit's own table of a grid's item pointers, one pointer a cell,
// row after row, reached directly where its public functions would make a
// model index for every cell read or placed, or move every later pointer
// once per row. This is the one place that knows how Qt 5's QTableWidget
// keeps its items (its private header); what it does leaves the grid, its
// items and its views as the toolkit's own functions leave them.
namespace itemtable {

// Deletes items that no grid holds any more on a thread of its own, so that
// a command that removes many need not wait while they go. One batch at a
// time: a new batch, wait() and the destructor wait for the one before.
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

// The grid's table of pointers, row after row, ready to be written to: a
// cell's pointer may be set to an item that adopt() has been told of.
QTableWidgetItem **cells(QTableWidget *grid);
// The same for reading, from any thread while the grid does not change:
// the grid's item() makes a model index for every cell, which work on
// millions of cells feels.
QTableWidgetItem *const *cells(const QTableWidget *grid);
// Makes the item the grid's, at the index in cells(), as the toolkit's
// setItem does, but without a notice to the views.
void adopt(QTableWidget *grid, QTableWidgetItem *item, int index);
// Deletes an item that the grid's table of pointers no longer holds; none
// is passed over.
void discard(QTableWidgetItem *item);

// Appends count blank columns at the right, moving each item pointer once.
// The new table of pointers is made before the grid changes, so running
// out of memory (std::bad_alloc) leaves the grid as it was. Progress is
// reported while the grid is still as it was.
void appendColumns(QTableWidget *grid, int count, const Progress &progress = {});

// Rebuilds the grid from its own cells: new row r, column c holds what old
// row rowSources[r], column columnSources[c] held (a source of -1 gives
// empty cells and no header item; each old row or column is the source of
// at most one new one). Every kept pointer moves once; the items of cells
// no longer shown go to the disposal, and their header items are deleted.
// The views learn of it as if every row and column had been removed and
// the new ones inserted, so the selection, the current cell and the
// sections' sizes are the caller's to set again; an editor open on a cell
// that stays stays on it, as the toolkit's own removal keeps it, and the
// others close unsaved. What is allocated comes before the grid changes, as
// for appendColumns.
void renumber(QTableWidget *grid, const QVector<int> &rowSources, const QVector<int> &columnSources,
              ItemDisposal &disposal, const Progress &progress = {});

// Removes count rows from first on, as the toolkit's removeRows does,
// handing their items to the disposal; of the pointers it copies the
// smaller part, the removed ones or the kept ones, before the grid changes.
// The later items' hints to where they are go stale, as the toolkit leaves
// them (the model then searches for such an item when it changes).
void removeRows(QTableWidget *grid, int first, int count, ItemDisposal &disposal);

} // namespace itemtable

#endif
