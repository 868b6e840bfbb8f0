#ifndef GRID_H
#define GRID_H

#include "format/csvformat.h"
#include "base/progress.h"
#include "base/qtlimits.h"
#include "grid/cellitem.h"
#include "grid/itemtable.h"

#include <QList>
#include <QTableWidget>

// The QTableWidget the editor shows, keeping the text last loaded; the views end
// up as QTableWidget::removeRow and removeColumn leave them. std::bad_alloc leaves
// the grid as it was, but Qt's own growth cannot be caught: check gridmemory first.
// Progress is reported only while every cell holds a live item or none.
class Grid : public QTableWidget, public LoadedText
{
    Q_OBJECT
    Q_INTERFACES(LoadedText)

public:
    // QTableModel::tableItems keeps a pointer a cell in one QVector.
    static constexpr qint64 kMaxCells = qtlimits::kMaxArrayBytes / qint64(sizeof(void *));

    explicit Grid(int rows = 0, int columns = 0, QWidget *parent = nullptr);

    // The item of each cell or none, row after row; valid until the grid changes.
    QTableWidgetItem *const *cells() const { return itemtable::cells(this); }

    const csvformat::Rows &loadedText() const override { return loadedFields.rows(); }
    QString loadedField(quint32 cell) const override;

    // An item for every field, none past a short row's end; the grid keeps the rows.
    void fill(const csvformat::Rows &rows, int columnCount, const Progress &progress = {});

    // Cells holding an item in these rows (Qt::Vertical) or columns; -1 names none.
    qint64 itemCount(const QList<int> &numbers, Qt::Orientation orientation) const;

    // Appends a copy of each source row (Qt::Vertical) or column, in order; a
    // source of -1 appends a blank one. Empty cells stay empty.
    void appendCopies(const QList<int> &sources, Qt::Orientation orientation, const Progress &progress = {});

    void appendColumns(int count, const Progress &progress = {});

    // Numbers ascending, without duplicates; those naming nothing are ignored.
    void removeRows(const QList<int> &rows, const Progress &progress = {});
    void removeColumns(const QList<int> &columns, const Progress &progress = {});

    // Removed items are deleted on a thread: wait before measuring the memory left.
    void waitForRemovedItems();

private:
    void rebuild(const QList<int> &removedRows, const QList<int> &removedColumns, const Progress &progress);

    // Read on the GUI thread only, for the cells shown and edited.
    mutable csvformat::FieldReader loadedFields;
    itemtable::ItemDisposal removedItems;
};

#endif
