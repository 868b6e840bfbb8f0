#ifndef GRIDOPS_H
#define GRIDOPS_H

#include "cellitem.h"
#include "core/csvformat.h"
#include "core/progress.h"
#include "core/textsave.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QTableWidget;
class QTableWidgetItem;
class QTableWidgetSelectionRange;

// Whole-grid work for the window's commands, in time linear in the cells it
// touches. The toolkit inserts or removes a column by moving every later
// cell once per row, and a row by moving every later cell, so many rows or
// any column cost time that grows with the square of the table; these
// functions rebuild the grid in one pass instead. The grid, its selection and
// current cell come out as the toolkit's one-at-a-time path leaves them.
// Progress is reported every few thousand cells, where every cell of the
// grid holds a live item or none. What they allocate of their own (copies,
// the items taken out while the grid is rebuilt) they allocate before the
// grid changes, so that running out of memory (std::bad_alloc) leaves the
// grid as it was; the toolkit's own growth cannot be caught, and the
// commands check the memory left before they start.
namespace gridops {

// Replaces the grid's contents: one row per parsed row, columnCount columns,
// an item for every field and an empty cell past the end of a short row.
// The items point into the rows' text, which the grid keeps from now on.
void fill(QTableWidget *grid, const csvformat::Rows &rows, int columnCount, const Progress &progress = {});

// The text of a file holding every cell, rows joined as the file format
// joins them, an empty cell giving emptyCellText; read from the grid a piece
// at a time, each of about pieceUnits or one field more. The grid must not
// change while it is read.
class FileText : public textsave::TextPieces
{
public:
    static constexpr qsizetype kPieceUnits = qsizetype(1) << 21;

    FileText(const QTableWidget *grid, const QString &emptyCellText, qsizetype pieceUnits = kPieceUnits);

    void rewind() override;
    QStringView next() override;
    qint64 done() const override { return qint64(row) * columnCount + column; }
    qint64 total() const override { return qint64(rowCount) * columnCount; }

private:
    const QTableWidget *grid;
    const int rowCount;
    const int columnCount;
    const QString emptyCellText;
    const qsizetype pieceUnits;
    GridTexts itemText;
    csvformat::TextBuilder text;
    int row = 0;
    int column = 0;
};

// The clipboard's text of a range: each cell's text followed by a TAB, each
// row by an LF; an empty cell gives no text. Its length is counted first,
// so that the text is made in one allocation of exactly that size. Both
// the counting and the writing are spread over the cores, a run of rows
// each; the grid must not change in between.
class RangeText
{
public:
    RangeText(const QTableWidget *grid, const QTableWidgetSelectionRange &range);

    qint64 length() const { return runStarts.back(); }
    QString text() const;

private:
    // Calls work(a reader of the run's own, run, first row, end row) for each
    // run of rows, side by side.
    void forEachRun(const std::function<void(GridTexts &, int run, int firstRow, int endRow)> &work) const;

    const QTableWidget *grid;
    int top, left, right;
    std::vector<int> runRows;     // the first row of each run, and the end
    std::vector<qint64> runStarts; // where each run's text starts, and the end
};

// New items with the texts of cells, in order, made before the grid changes:
// running out of memory while they are made leaves the grid as it was.
// Copies not taken are deleted with it.
class ItemCopies
{
public:
    ItemCopies() = default;
    ~ItemCopies();
    ItemCopies(const ItemCopies &) = delete;
    ItemCopies &operator=(const ItemCopies &) = delete;

    void reserve(qint64 count);
    // A copy of the item; for none, none.
    void add(const QTableWidgetItem *item);
    // The copy of the index-th item added, now the caller's.
    QTableWidgetItem *take(qint64 index);

private:
    std::vector<QTableWidgetItem *> items;
};

// The cells holding an item in the rows (Qt::Vertical) or the columns
// (Qt::Horizontal) of these numbers; -1 names none.
qint64 itemCount(const QTableWidget *grid, const QList<int> &numbers, Qt::Orientation orientation);

// Appends a copy of each source row at the bottom, in order; a source of -1
// appends a blank row. Empty cells stay empty in the copy. The copies are
// made before the grid changes.
void appendRowCopies(QTableWidget *grid, const QList<int> &sourceRows, const Progress &progress = {});

// Appends count blank columns at the right.
void appendColumns(QTableWidget *grid, int count, const Progress &progress = {});

// Removes the rows or columns (ascending, without duplicates); numbers that
// name no row or column are ignored.
void removeRows(QTableWidget *grid, const QList<int> &rows, const Progress &progress = {});
void removeColumns(QTableWidget *grid, const QList<int> &columns, const Progress &progress = {});

} // namespace gridops

#endif
