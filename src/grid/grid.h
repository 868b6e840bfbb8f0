#ifndef GRID_H
#define GRID_H

#include "format/csvformat.h"
#include "format/progress.h"
#include "format/qtlimits.h"
#include "grid/itemtable.h"

#include <QList>
#include <QTableWidget>

// The table the editor holds: the toolkit's grid, each cell an item or empty,
// which owns the text of the file last loaded into it (its loaded items point
// into that text, cellitem.h) and does the work that touches many cells at
// once. The toolkit inserts or removes a column by moving every later cell
// once per row, and a row by moving every later cell, so many rows or any
// column cost time that grows with the square of the table; these functions
// move each item pointer once instead (itemtable.h), and the grid, its
// selection, current cell and the sizes of its rows and columns come out as
// the toolkit's one-at-a-time path leaves them. Progress is reported every
// few thousand cells, where every cell holds a live item or none. What they
// allocate of their own (copies, the new table of pointers) they allocate
// before the grid changes, so that running out of memory (std::bad_alloc)
// leaves the grid as it was; the toolkit's own growth cannot be caught, and
// the commands check the memory left before they start (gridmemory.h). The
// texts read out in bulk are in gridtext.h.
class Grid : public QTableWidget
{
    Q_OBJECT

public:
    // The toolkit keeps one pointer per cell, rows times columns, in one
    // QVector (QTableModel::tableItems).
    static constexpr qint64 kMaxCells = qtlimits::kMaxArrayBytes / qint64(sizeof(void *));

    explicit Grid(int rows = 0, int columns = 0, QWidget *parent = nullptr);

    // The item of each cell or none, row after row, columnCount() a row,
    // read straight from the toolkit's table of pointers (itemtable.h); valid
    // until the grid changes.
    QTableWidgetItem *const *cells() const { return itemtable::cells(this); }

    // The rows of the file last loaded, whose text the loaded items show.
    const csvformat::Rows &loadedText() const { return loaded; }

    // Replaces the contents: one row per parsed row, columnCount columns, an
    // item for every field and an empty cell past the end of a short row.
    // The items point into the rows' text, which the grid keeps from now on.
    void fill(const csvformat::Rows &rows, int columnCount, const Progress &progress = {});

    // The cells holding an item in the rows (Qt::Vertical) or the columns
    // (Qt::Horizontal) of these numbers; -1 names none.
    qint64 itemCount(const QList<int> &numbers, Qt::Orientation orientation) const;

    // Appends a copy of each source row (Qt::Vertical) at the bottom, or of
    // each source column (Qt::Horizontal) at the right, in order; a source
    // of -1 appends a blank one. Empty cells stay empty in the copy.
    void appendCopies(const QList<int> &sources, Qt::Orientation orientation, const Progress &progress = {});

    // Appends count blank columns at the right.
    void appendColumns(int count, const Progress &progress = {});

    // Removes the rows or columns (ascending, without duplicates); numbers
    // that name no row or column are ignored.
    void removeRows(const QList<int> &rows, const Progress &progress = {});
    void removeColumns(const QList<int> &columns, const Progress &progress = {});

    // Removed items are deleted on a thread of their own after the command
    // that removed them has returned; this waits until they are, so that
    // the memory left is what it seems.
    void waitForRemovedItems();

private:
    void rebuild(const QList<int> &removedRows, const QList<int> &removedColumns, const Progress &progress);

    csvformat::Rows loaded;
    itemtable::ItemDisposal removedItems;
};

#endif
