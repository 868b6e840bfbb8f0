#include "grid/grid.h"

#include "grid/cellitem.h"
#include "grid/itembatch.h"
#include "grid/itemtable.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <utility>
#include <vector>

namespace {

// Which old row (or column) each new one comes from when some are removed.
class Renumbering
{
public:
    Renumbering(int oldCount, const QList<int> &removed)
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
                sourceNumbers.append(old);
        }
    }

    int newCount() const { return sourceNumbers.size(); }
    const QVector<int> &sources() const { return sourceNumbers; }
    bool kept(int old) const { return keptBefore[old + 1] > keptBefore[old]; }
    int renumbered(int old) const { return keptBefore[old]; }

    // The new span of the kept ones of old..oldLast; empty when none is kept.
    QPair<int, int> span(int old, int oldLast) const { return {keptBefore[old], keptBefore[oldLast + 1] - 1}; }

    // Where a removed current row or column goes: as QItemSelectionModel moves
    // it when they are removed one at a time from the last.
    int replacementFor(int old) const
    {
        if (keptBefore[old] > 0)
            return keptBefore[old] - 1;
        return newCount() > 0 ? 0 : -1;
    }

private:
    QVector<int> keptBefore; // kept ones before each old number
    QVector<int> sourceNumbers;
};

// The QHeaderView sections not of the default size, under their new numbers.
QVector<QPair<int, int>> resizedSections(const QHeaderView *header, const Renumbering &numbers, int oldCount)
{
    QVector<QPair<int, int>> sizes; // new number, size
    const int defaultSize = header->defaultSectionSize();
    for (int old = 0; old < oldCount; ++old) {
        const int size = header->sectionSize(old);
        if (size != defaultSize && numbers.kept(old))
            sizes.append({numbers.renumbered(old), size});
    }
    return sizes;
}

// Up to this many runs of adjacent rows are removed run by run; more in one rebuild.
constexpr int kRunsRemovedDirectly = 32;

// Copies of cells, made before the grid changes; those not taken are deleted with it.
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

    void add(const QTableWidgetItem *item)
    {
        items.push_back(nullptr); // room first, so that a copy never goes astray
        if (item)
            items.back() = CellItem::textCopyOf(item);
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
    // The old items, which point into the old text, go first; columns are set
    // while there are no rows, as QTableModel changes columns row by row.
    itemtable::renumber(this, {}, {}, removedItems);
    ProgressCount count(progress, qint64(rows.size()) * columnCount);
    loadedFields = csvformat::FieldReader(rows);
    setColumnCount(columnCount);
    setRowCount(rows.size());
    ItemBatch batch(this);
    for (int row = 0; row < rows.size(); ++row) {
        const quint32 rowCell = quint32(row) * quint32(columnCount);
        int column = 0;
        csvformat::forEachField(rows.line(row), [&](std::string_view) {
            batch.place(row, column, CellItem::loaded(rowCell + quint32(column)));
            ++column;
        });
        count.add(columnCount);
    }
}

QString Grid::loadedField(quint32 cell) const
{
    return loadedFields.cellText(cell).toString();
}

qint64 Grid::itemCount(const QList<int> &numbers, Qt::Orientation orientation) const
{
    const bool rows = orientation == Qt::Vertical;
    const int across = rows ? columnCount() : rowCount();
    QTableWidgetItem *const *const cells = this->cells();
    const qint64 stride = columnCount();
    qint64 count = 0;
    for (const int number : numbers) {
        for (int other = 0; number >= 0 && other < across; ++other)
            count += cells[rows ? number * stride + other : other * stride + number] ? 1 : 0;
    }
    return count;
}

void Grid::appendCopies(const QList<int> &sources, Qt::Orientation orientation, const Progress &progress)
{
    const bool rows = orientation == Qt::Vertical;
    const int across = rows ? columnCount() : rowCount();
    // Copying, making room and placing.
    ProgressCount copying(phase(progress, 0, 45), qint64(sources.size()) * across);
    ItemCopies copies(qint64(sources.size()) * across);
    QTableWidgetItem *const *const cells = this->cells();
    const qint64 stride = columnCount();
    for (const int source : sources) {
        for (int other = 0; other < across; ++other)
            copies.add(source < 0 ? nullptr : cells[rows ? source * stride + other : other * stride + source]);
        copying.add(across);
    }

    const int firstTarget = rows ? rowCount() : columnCount();
    // QTableModel::insertRows at the bottom shifts nothing.
    if (rows)
        setRowCount(firstTarget + sources.size());
    else
        appendColumns(sources.size(), phase(progress, 45, 55));
    ProgressCount placing(phase(progress, 55, 100), qint64(sources.size()) * across);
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
        placing.add(across);
    }
}

void Grid::appendColumns(int count, const Progress &progress)
{
    itemtable::appendColumns(this, count, progress);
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
    if (runs.size() > kRunsRemovedDirectly) {
        rebuild(rows, {}, progress);
        return;
    }
    ProgressCount count(progress, qint64(rows.size()) * columnCount());
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        itemtable::removeRows(this, run->first, run->second, removedItems);
        count.add(qint64(run->second) * columnCount());
    }
}

void Grid::removeColumns(const QList<int> &columns, const Progress &progress)
{
    rebuild({}, columns, progress);
}

void Grid::waitForRemovedItems()
{
    removedItems.wait();
}

// Selection, current cell and section sizes follow their cells; the scroll
// position stays unless the current cell went.
void Grid::rebuild(const QList<int> &removedRows, const QList<int> &removedColumns, const Progress &progress)
{
    const int oldRowCount = rowCount();
    const int oldColumnCount = columnCount();
    const Renumbering rows(oldRowCount, removedRows);
    const Renumbering columns(oldColumnCount, removedColumns);
    QItemSelectionModel *selection = selectionModel();

    struct Span {
        int top, left, bottom, right;
    };
    QVector<Span> selected;
    for (const QItemSelectionRange &range : selection->selection()) {
        const auto rowSpan = rows.span(range.top(), range.bottom());
        const auto columnSpan = columns.span(range.left(), range.right());
        if (rowSpan.first <= rowSpan.second && columnSpan.first <= columnSpan.second)
            selected.append({rowSpan.first, columnSpan.first, rowSpan.second, columnSpan.second});
    }

    const QModelIndex oldCurrent = currentIndex();
    int currentRow = -1, currentColumn = -1;
    bool currentSurvives = false;
    if (oldCurrent.isValid()) {
        const int row = oldCurrent.row(), column = oldCurrent.column();
        currentSurvives = rows.kept(row) && columns.kept(column);
        currentRow = rows.kept(row) ? rows.renumbered(row) : rows.replacementFor(row);
        currentColumn = columns.kept(column) ? columns.renumbered(column) : columns.replacementFor(column);
    }

    const auto rowHeights = resizedSections(verticalHeader(), rows, oldRowCount);
    const auto columnWidths = resizedSections(horizontalHeader(), columns, oldColumnCount);
    const int verticalScroll = verticalScrollBar()->value();
    const int horizontalScroll = horizontalScrollBar()->value();

    // Spares QItemSelectionModel adjusting it range by range as rows go.
    selection->clearSelection();
    itemtable::renumber(this, rows.sources(), columns.sources(), removedItems, progress);

    for (const auto &rowHeight : rowHeights)
        verticalHeader()->resizeSection(rowHeight.first, rowHeight.second);
    for (const auto &columnWidth : columnWidths)
        horizontalHeader()->resizeSection(columnWidth.first, columnWidth.second);
    QItemSelection newSelection;
    for (const Span &span : selected)
        newSelection.append(
            QItemSelectionRange(model()->index(span.top, span.left), model()->index(span.bottom, span.right)));
    selection->select(newSelection, QItemSelectionModel::ClearAndSelect);
    selection->setCurrentIndex(model()->index(currentRow, currentColumn), QItemSelectionModel::NoUpdate);
    if (currentSurvives || !oldCurrent.isValid()) {
        verticalScrollBar()->setValue(verticalScroll);
        horizontalScrollBar()->setValue(horizontalScroll);
    }
}
