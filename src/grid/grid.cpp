#include "grid.h"

#include "cellitem.h"
#include "itembatch.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <utility>
#include <vector>

namespace {

// Which old row (or column) each new one comes from, for removing some and
// appending blank ones; the order of the kept ones does not change.
class Renumbering
{
public:
    // Keeps those not removed, then appends `appended` new ones.
    Renumbering(int oldCount, const QList<int> &removed, int appended)
        : keptBefore(oldCount + 1)
    {
        QVector<bool> gone(oldCount, false);
        for (const int number : removed) {
            if (number >= 0 && number < oldCount)
                gone[number] = true;
        }
        for (int old = 0; old < oldCount; ++old) {
            keptBefore[old + 1] = keptBefore[old] + (gone[old] ? 0 : 1);
            if (!gone[old])
                sources.append(old);
        }
        sources.insert(sources.size(), appended, -1);
    }

    int newCount() const { return sources.size(); }
    int source(int newNumber) const { return sources[newNumber]; }
    bool kept(int old) const { return keptBefore[old + 1] > keptBefore[old]; }
    int renumbered(int old) const { return keptBefore[old]; }

    // The new span that the kept ones of old..oldLast become; empty when
    // none is kept.
    QPair<int, int> span(int old, int oldLast) const { return {keptBefore[old], keptBefore[oldLast + 1] - 1}; }

    // Where the current cell goes when its row or column is removed: the
    // nearest kept one before it, else the first kept one, else none. This
    // is where removing one at a time from the last to the first leaves it.
    int replacementFor(int old) const
    {
        if (keptBefore[old] > 0)
            return keptBefore[old] - 1;
        return newCount() > 0 && sources[0] >= 0 ? 0 : -1;
    }

private:
    QVector<int> keptBefore; // kept ones before each old number
    QVector<int> sources;    // old number of each new one, -1 for an appended one
};

// Cells between progress reports.
constexpr qint64 kCellsPerReport = 4096;

// Counts the cells that work has done and reports them every few thousand.
class CellCount
{
public:
    CellCount(const Progress &progress, qint64 total)
        : progress(progress)
        , total(total)
    {
    }

    void add(qint64 cells = 1)
    {
        done += cells;
        if (done < nextReport)
            return;
        nextReport = done + kCellsPerReport;
        if (progress)
            progress(done, total);
    }

private:
    const Progress &progress;
    const qint64 total;
    qint64 done = 0;
    qint64 nextReport = 0; // the first cells are reported at once
};

// Deletes the items of rows first..last, leaving their cells empty; the
// view is not told cell by cell but by what the caller does next.
void deleteItems(QTableWidget *grid, int first, int last, CellCount &count)
{
    const QSignalBlocker blocker(grid->model());
    const int columnCount = grid->columnCount();
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < columnCount; ++column)
            delete grid->takeItem(row, column);
        count.add(columnCount);
    }
}

// Rebuilds the grid with the rows and columns renumbered, moving each kept
// item once. The selection, the current cell, row heights and the scroll
// position follow their cells.
void rebuild(QTableWidget *grid, const Renumbering &rows, const Renumbering &columns, const Progress &progress)
{
    const int oldRowCount = grid->rowCount();
    const int oldColumnCount = grid->columnCount();
    QAbstractItemModel *model = grid->model();
    QItemSelectionModel *selectionModel = grid->selectionModel();
    QHeaderView *rowHeader = grid->verticalHeader();

    struct Span { int top, left, bottom, right; };
    QVector<Span> selection;
    for (const QItemSelectionRange &range : selectionModel->selection()) {
        const auto rowSpan = rows.span(range.top(), range.bottom());
        const auto columnSpan = columns.span(range.left(), range.right());
        if (rowSpan.first <= rowSpan.second && columnSpan.first <= columnSpan.second)
            selection.append({rowSpan.first, columnSpan.first, rowSpan.second, columnSpan.second});
    }

    const QModelIndex oldCurrent = grid->currentIndex();
    int currentRow = -1, currentColumn = -1;
    bool currentSurvives = false;
    if (oldCurrent.isValid()) {
        const int row = oldCurrent.row(), column = oldCurrent.column();
        currentSurvives = rows.kept(row) && columns.kept(column);
        currentRow = rows.kept(row) ? rows.renumbered(row) : rows.replacementFor(row);
        currentColumn = columns.kept(column) ? columns.renumbered(column) : columns.replacementFor(column);
    }

    QVector<QPair<int, int>> rowHeights; // new row, height, for rows the user resized
    const int defaultHeight = rowHeader->defaultSectionSize();
    for (int row = 0; row < oldRowCount; ++row) {
        const int height = rowHeader->sectionSize(row);
        if (height != defaultHeight && rows.kept(row))
            rowHeights.append({rows.renumbered(row), height});
    }
    const int verticalScroll = grid->verticalScrollBar()->value();
    const int horizontalScroll = grid->horizontalScrollBar()->value();

    // The one large allocation of the program's own comes before the grid
    // changes: running out of memory here leaves the grid as it was.
    const qint64 oldCells = qint64(oldRowCount) * oldColumnCount;
    std::vector<QTableWidgetItem *> items(size_t(oldCells), nullptr);
    // Dropping the old selection first spares the selection model from
    // comparing it range by range with what remains.
    selectionModel->clearSelection();
    CellCount count(progress, 2 * oldCells + qint64(rows.newCount()) * columns.newCount());
    {
        const QSignalBlocker blocker(model);
        for (int row = 0; row < oldRowCount; ++row) {
            for (int column = 0; column < oldColumnCount; ++column)
                items[size_t(row) * oldColumnCount + column] = grid->takeItem(row, column);
            count.add(oldColumnCount);
        }
    }

    grid->setRowCount(0);
    grid->setColumnCount(columns.newCount());
    grid->setRowCount(rows.newCount());
    {
        ItemBatch batch(grid);
        for (int row = 0; row < rows.newCount(); ++row) {
            count.add(columns.newCount());
            const int oldRow = rows.source(row);
            if (oldRow < 0)
                continue;
            for (int column = 0; column < columns.newCount(); ++column) {
                const int oldColumn = columns.source(column);
                if (oldColumn < 0)
                    continue;
                QTableWidgetItem *&item = items[size_t(oldRow) * oldColumnCount + oldColumn];
                if (item) {
                    batch.place(row, column, item);
                    item = nullptr;
                }
            }
        }
    }
    // What was not placed belongs to removed rows or columns.
    for (int row = 0; row < oldRowCount; ++row) {
        for (int column = 0; column < oldColumnCount; ++column)
            delete items[size_t(row) * oldColumnCount + column];
        count.add(oldColumnCount);
    }

    for (const auto &rowHeight : rowHeights)
        rowHeader->resizeSection(rowHeight.first, rowHeight.second);
    QItemSelection newSelection;
    for (const Span &span : selection)
        newSelection.append(QItemSelectionRange(model->index(span.top, span.left), model->index(span.bottom, span.right)));
    selectionModel->select(newSelection, QItemSelectionModel::ClearAndSelect);
    selectionModel->setCurrentIndex(model->index(currentRow, currentColumn), QItemSelectionModel::NoUpdate);
    if (currentSurvives || !oldCurrent.isValid()) {
        grid->verticalScrollBar()->setValue(verticalScroll);
        grid->horizontalScrollBar()->setValue(horizontalScroll);
    }
}

// Removing a few runs of adjacent rows is cheapest through the toolkit.
constexpr int kRunsRemovedDirectly = 32;
// Beyond this many cells the toolkit's removal goes in pieces, with
// progress between them.
constexpr qint64 kCellsRemovedAtOnce = qint64(1) << 21;
// Cells removed from the bottom between two progress reports.
constexpr qint64 kCellsRemovedInPiece = qint64(1) << 16;

// New items with the texts of cells, in order, made before the grid changes:
// running out of memory while they are made leaves the grid as it was.
// Copies not taken are deleted with it.
class ItemCopies
{
public:
    explicit ItemCopies(qint64 count) { items.reserve(size_t(count)); }
    ~ItemCopies()
    {
        for (QTableWidgetItem *item : items)
            delete item;
    }
    ItemCopies(const ItemCopies &) = delete;
    ItemCopies &operator=(const ItemCopies &) = delete;

    // A copy of the item; for none, none.
    void add(const QTableWidgetItem *item)
    {
        items.push_back(nullptr); // room first, so that a copy never goes astray
        if (item)
            items.back() = textCopy(item);
    }
    // The copy of the index-th item added, now the caller's.
    QTableWidgetItem *take(qint64 index) { return std::exchange(items[size_t(index)], nullptr); }

private:
    std::vector<QTableWidgetItem *> items;
};

} // namespace

Grid::Grid(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
}

void Grid::fill(const csvformat::Rows &rows, int columnCount, const Progress &progress)
{
    // Emptying the grid first drops every item of the earlier table, and so
    // every pointer into the text kept for it; the columns are set while
    // there are no rows, since the toolkit adds or removes columns row by row.
    const qint64 oldCells = qint64(rowCount()) * this->columnCount();
    CellCount count(progress, oldCells + qint64(rows.size()) * columnCount);
    deleteItems(this, 0, rowCount() - 1, count);
    loaded = rows;
    setRowCount(0);
    setColumnCount(columnCount);
    setRowCount(rows.size());
    ItemBatch batch(this);
    for (int row = 0; row < rows.size(); ++row) {
        const QStringView line = rows.line(row);
        const quint32 lineStart = rows.lineStart(row);
        int column = 0;
        csvformat::forEachField(line, [&](QStringView field) {
            batch.place(row, column++, CellItem::loaded(lineStart + quint32(field.data() - line.data())));
        });
        count.add(columnCount);
    }
}

qint64 Grid::itemCount(const QList<int> &numbers, Qt::Orientation orientation) const
{
    const bool rows = orientation == Qt::Vertical;
    const int across = rows ? columnCount() : rowCount();
    qint64 count = 0;
    for (const int number : numbers) {
        for (int other = 0; number >= 0 && other < across; ++other)
            count += item(rows ? number : other, rows ? other : number) ? 1 : 0;
    }
    return count;
}

void Grid::appendCopies(const QList<int> &sources, Qt::Orientation orientation, const Progress &progress)
{
    const bool rows = orientation == Qt::Vertical;
    const int across = rows ? columnCount() : rowCount();
    CellCount count(progress, 2 * qint64(sources.size()) * across);
    ItemCopies copies(qint64(sources.size()) * across);
    for (const int source : sources) {
        for (int other = 0; other < across; ++other)
            copies.add(source < 0 ? nullptr : rows ? item(source, other) : item(other, source));
        count.add(across);
    }

    const int firstTarget = rows ? rowCount() : columnCount();
    // Appending at the bottom shifts nothing, so the toolkit does it in one step.
    if (rows)
        setRowCount(firstTarget + sources.size());
    else
        appendColumns(sources.size(), progress);
    ItemBatch batch(this);
    qint64 copy = 0;
    for (int target = firstTarget; target < firstTarget + sources.size(); ++target) {
        for (int other = 0; other < across; ++other) {
            QTableWidgetItem *placed = copies.take(copy++);
            if (placed && rows)
                batch.place(target, other, placed);
            else if (placed)
                batch.place(other, target, placed);
        }
        count.add(across);
    }
}

void Grid::appendColumns(int count, const Progress &progress)
{
    rebuild(this, Renumbering(rowCount(), {}, 0), Renumbering(columnCount(), {}, count), progress);
}

void Grid::removeRows(const QList<int> &rows, const Progress &progress)
{
    QList<QPair<int, int>> runs; // first row, count
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        if (!runs.isEmpty() && runs.last().first + runs.last().second == row)
            ++runs.last().second;
        else
            runs.append({row, 1});
    }
    if (runs.size() <= kRunsRemovedDirectly) {
        qint64 cells = 0;
        for (const auto &run : runs)
            cells += qint64(run.second) * columnCount();
        // Beyond what the toolkit removes at once, the work goes in pieces,
        // with progress between them. A run with nothing below it is removed
        // by the toolkit a piece at a time from the bottom, which deletes the
        // items and moves nothing; in any other run the items go first, a few
        // thousand at a time, so that the toolkit's removal only closes up
        // the rows. Below that size either would only cost time.
        const bool inPieces = cells > kCellsRemovedAtOnce;
        const int rowsPerPiece = int(std::max<qint64>(1, kCellsRemovedInPiece / std::max(1, columnCount())));
        CellCount count(progress, cells);
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            const int first = run->first;
            if (inPieces && first + run->second == rowCount()) {
                for (int end = first + run->second; end > first;) {
                    const int pieceFirst = std::max(first, end - rowsPerPiece);
                    model()->removeRows(pieceFirst, end - pieceFirst);
                    count.add(qint64(end - pieceFirst) * columnCount());
                    end = pieceFirst;
                }
                continue;
            }
            if (inPieces)
                deleteItems(this, first, first + run->second - 1, count);
            model()->removeRows(first, run->second);
        }
        return;
    }
    rebuild(this, Renumbering(rowCount(), rows, 0), Renumbering(columnCount(), {}, 0), progress);
}

void Grid::removeColumns(const QList<int> &columns, const Progress &progress)
{
    rebuild(this, Renumbering(rowCount(), {}, 0), Renumbering(columnCount(), columns, 0), progress);
}
