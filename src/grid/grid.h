#ifndef GRID_H
#define GRID_H

#include "format/csvformat.h"
#include "base/progress.h"
#include "base/qtlimits.h"
#include "grid/cellitem.h"
#include "grid/itemtable.h"

#include <QList>
#include <QTableWidget>

// The QTableWidget the editor shows (Table::tableWidget). It owns the text of
// the file last loaded into it, which its loaded items point into
// (cellitem.h), and does the work that touches many cells at once.
// QTableWidget::insertColumn and removeColumn move every later item pointer
// once per row, and removeRow moves every later pointer, so many rows or any
// column cost time that grows with the square of the table; these functions
// move each pointer once instead (itemtable.h). The grid, its selection,
// current cell, the sizes of its rows and columns, and an open cell editor,
// which stays on its cell, come out as QTableWidget's own removeRow and
// removeColumn leave them. Progress is reported only while every cell holds
// a live item or none. What they allocate of their own (copies, the new
// table of pointers) they allocate before the grid changes, so that
// std::bad_alloc leaves the grid as it was; Qt's own growth cannot be
// caught, so the commands check the memory left first (gridmemory.h).
class Grid : public QTableWidget, public LoadedText
{
    Q_OBJECT
    Q_INTERFACES(LoadedText)

public:
    // QTableModel::tableItems keeps one pointer per cell, rows times
    // columns, in one QVector.
    static constexpr qint64 kMaxCells = qtlimits::kMaxArrayBytes / qint64(sizeof(void *));

    explicit Grid(int rows = 0, int columns = 0, QWidget *parent = nullptr);

    // QTableModel::tableItems: the item of each cell or none, row after row,
    // columnCount() a row; valid until the grid changes.
    QTableWidgetItem *const *cells() const { return itemtable::cells(this); }

    const csvformat::Rows &loadedText() const override { return loadedFields.rows(); }
    // The text of a cell of the loaded table, numbered as CellItem numbers it.
    QString loadedField(quint32 cell) const override;

    // An item for every field, an empty cell past the end of a short row;
    // the items point into the rows' text, which the grid keeps from now on.
    void fill(const csvformat::Rows &rows, int columnCount, const Progress &progress = {});

    // The cells holding an item in the rows (Qt::Vertical) or the columns
    // (Qt::Horizontal) of these numbers; -1 names none.
    qint64 itemCount(const QList<int> &numbers, Qt::Orientation orientation) const;

    // Appends a copy of each source row (Qt::Vertical) at the bottom, or of
    // each source column (Qt::Horizontal) at the right, in order; a source
    // of -1 appends a blank one. Empty cells stay empty in the copy.
    void appendCopies(const QList<int> &sources, Qt::Orientation orientation, const Progress &progress = {});

    void appendColumns(int count, const Progress &progress = {});

    // The numbers ascending, without duplicates; numbers that name no row
    // or column are ignored.
    void removeRows(const QList<int> &rows, const Progress &progress = {});
    void removeColumns(const QList<int> &columns, const Progress &progress = {});

    // Removed items are deleted on a thread of their own after the command
    // has returned; waiting for them makes the memory left what it seems.
    void waitForRemovedItems();

private:
    void rebuild(const QList<int> &removedRows, const QList<int> &removedColumns, const Progress &progress);

    // Read on the GUI thread only, for the cells shown and edited.
    mutable csvformat::FieldReader loadedFields;
    itemtable::ItemDisposal removedItems;
};

#endif
