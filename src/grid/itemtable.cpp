/*
 * Works directly on a QTableWidget's item and header vectors, moving pointers in bulk instead of
 * calling the widget cell by cell. Appending, renumbering and removing reach those private vectors
 * through the memberOf tags, allocate their own tables first, and change the model's between its
 * begin and end notices, so that the views follow. The vectors hold bare pointers: dropping a
 * vector deletes no item. What falls out of the grid goes to discard(), or to an ItemDisposal,
 * whose worker thread deletes one batch at a time.
 */
#include "grid/itemtable.h"

#include <QTableWidget>
#include <private/qtablewidget_p.h>

// Qt keeps no promise for its private headers: the Debian package depends on
// the exact Qt it was built against (qtbase-abi-5-15-N).
static_assert(QT_VERSION >= QT_VERSION_CHECK(5, 15, 0) && QT_VERSION < QT_VERSION_CHECK(5, 16, 0),
              "itemtable reads QTableModel and QAbstractItemViewPrivate as Qt 5.15's private headers declare them");

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Private members, named by an explicit instantiation (C++17 [temp.explicit]/14)
// whose friend function hands the member on.
template<typename Tag, typename Tag::Type member> struct Exposed {
    friend typename Tag::Type memberOf(Tag) { return member; }
};

// The tags are separate types, though three share the same Type, so that the memberOf overloads
// stay apart.
struct TableItems {
    using Type = QVector<QTableWidgetItem *> QTableModel::*;
    // Declared here so that a call finds it through its tag argument; the body comes from the
    // Exposed instantiation below.
    friend Type memberOf(TableItems);
};
struct HorizontalHeaderItems {
    using Type = QVector<QTableWidgetItem *> QTableModel::*;
    friend Type memberOf(HorizontalHeaderItems);
};
struct VerticalHeaderItems {
    using Type = QVector<QTableWidgetItem *> QTableModel::*;
    friend Type memberOf(VerticalHeaderItems);
};
struct ItemView {
    using Type = QTableWidget *QTableWidgetItem::*;
    friend Type memberOf(ItemView);
};
struct ItemPrivate {
    using Type = QTableWidgetItemPrivate *QTableWidgetItem::*;
    friend Type memberOf(ItemPrivate);
};

// Gives this tag's memberOf its body. A tag without such a line has only a declaration, and a call
// with it does not build.
template struct Exposed<TableItems, &QTableModel::tableItems>;
template struct Exposed<HorizontalHeaderItems, &QTableModel::horizontalHeaderItems>;
template struct Exposed<VerticalHeaderItems, &QTableModel::verticalHeaderItems>;
template struct Exposed<ItemView, &QTableWidgetItem::view>;
template struct Exposed<ItemPrivate, &QTableWidgetItem::d>;

// QAbstractItemModel's protected begin/end calls around a change of shape.
struct ModelNotices : QAbstractItemModel {
    using QAbstractItemModel::beginInsertColumns;
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveColumns;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::endInsertColumns;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveColumns;
    using QAbstractItemModel::endRemoveRows;
};

// QTableWidgetItemPrivate::id: QTableModel::index's hint, sparing a search.
void placedAt(QTableWidgetItem *item, int index)
{
    (item->*memberOf(ItemPrivate()))->id = index;
}

// Also marks which old ones are kept.
QVector<QTableWidgetItem *> renumberedHeaders(const QVector<QTableWidgetItem *> &old, const QVector<int> &sources,
                                              QVector<bool> &kept)
{
    // Starts as nulls, so a source of -1 leaves its place without a header.
    QVector<QTableWidgetItem *> headers(sources.size());
    for (int number = 0; number < sources.size(); ++number) {
        if (sources[number] >= 0) {
            headers[number] = old[sources[number]];
            kept[sources[number]] = true;
        }
    }
    return headers;
}

// An old row's or column's new number, or -1 when it went.
int newNumber(const QVector<int> &sources, int old)
{
    // The position in sources is the new number: with {2, -1, 0}, old 0 becomes 2, old 2 becomes
    // 0, and old 1 gives -1.
    const auto found = std::find(sources.cbegin(), sources.cend(), old);
    return found == sources.cend() ? -1 : int(found - sources.cbegin());
}

// An editor, or a setIndexWidget widget (isStatic), on a cell.
struct CellEditor {
    QWidget *widget;
    bool isStatic;
    int row, column;
};

// Takes kept cells' editors, with their new places, out of the view's hashes lest
// removing rows and columns close them, as QTableWidget::removeRow does not.
QVector<CellEditor> takeKeptEditors(QTableWidget *grid, const QVector<int> &rowSources,
                                    const QVector<int> &columnSources)
{
    auto *view = static_cast<QAbstractItemViewPrivate *>(QWidgetPrivate::get(grid));
    QVector<CellEditor> kept;
    kept.reserve(view->editorIndexHash.size()); // nothing to throw once the hashes change
    for (auto editor = view->editorIndexHash.begin(); editor != view->editorIndexHash.end();) {
        const int row = newNumber(rowSources, editor.value().row());
        const int column = newNumber(columnSources, editor.value().column());
        // A dropped cell's editor stays in both hashes, for the removal notices to close.
        if (row < 0 || column < 0) {
            ++editor;
            continue;
        }
        // The entry's value is the key into the other hash, so take() comes before the erase.
        kept.append({editor.key(), view->indexEditorHash.take(editor.value()).isStatic, row, column});
        editor = view->editorIndexHash.erase(editor);
    }
    return kept;
}

// As QAbstractItemViewPrivate::addEditor registers an editor it opens.
void giveBackEditors(QTableWidget *grid, const QVector<CellEditor> &editors)
{
    auto *view = static_cast<QAbstractItemViewPrivate *>(QWidgetPrivate::get(grid));
    for (const CellEditor &editor : editors) {
        // To be made only once the new rows and columns are in place, since index() is invalid
        // outside the grid. Being persistent, it follows later moves.
        const QPersistentModelIndex index(grid->model()->index(editor.row, editor.column));
        view->editorIndexHash.insert(editor.widget, index);
        view->indexEditorHash.insert(index, QEditorInfo(editor.widget, editor.isStatic));
    }
}

} // namespace

namespace itemtable {

QTableWidgetItem **cells(QTableWidget *grid)
{
    // This is the vector's own storage, so the pointer holds only until the table is resized or
    // swapped.
    return (static_cast<QTableModel *>(grid->model())->*memberOf(TableItems())).data();
}

QTableWidgetItem *const *cells(const QTableWidget *grid)
{
    // constData() never detaches, so a reader leaves the vector untouched.
    return (static_cast<const QTableModel *>(grid->model())->*memberOf(TableItems())).constData();
}

// The index counts cells row after row: row times column count, plus column. Storing the pointer
// in that cell is left to the caller.
void adopt(QTableWidget *grid, QTableWidgetItem *item, int index)
{
    item->*memberOf(ItemView()) = grid;
    placedAt(item, index);
}

void discard(QTableWidgetItem *item)
{
    // delete would accept null, but the write to the item's view before it would not.
    if (!item)
        return;
    // Else ~QTableWidgetItem has QTableModel::removeItem search every cell.
    item->*memberOf(ItemView()) = nullptr;
    delete item;
}

ItemDisposal::~ItemDisposal()
{
    // The worker uses this object's batch, and a std::thread destroyed while joinable ends the
    // program.
    wait();
}

void ItemDisposal::dispose(QVector<QTableWidgetItem *> items)
{
    // The worker before must be done with batch before it is replaced. Assigning to a thread still
    // joinable would also end the program.
    wait();
    if (items.isEmpty())
        return;
    // Stored before the thread starts, so that the worker finds it complete, as does the handler
    // below when no thread starts.
    batch = std::move(items);
    try {
        worker = std::thread([this] { deleteBatch(); });
    } catch (const std::exception &) {
        deleteBatch(); // no thread to be had: the caller waits for them instead
    }
}

void ItemDisposal::deleteBatch()
{
    for (QTableWidgetItem *item : qAsConst(batch))
        discard(item);
    // Frees the pointer table too, on the thread that did the deleting.
    batch = QVector<QTableWidgetItem *>();
}

void ItemDisposal::wait()
{
    // False when no thread was started or it was already joined, so calling wait() again does no
    // harm.
    if (worker.joinable())
        worker.join();
}

// Copies the rows into a wider table, then swaps it in. When 2 rows grow from 3 to 5 columns, the
// item at (1, 1) moves from index 1 * 3 + 1 = 4 to 1 * 5 + 1 = 6.
void appendColumns(QTableWidget *grid, int count, const Progress &progress)
{
    if (count <= 0)
        return;
    auto *model = static_cast<QTableModel *>(grid->model());
    QVector<QTableWidgetItem *> &items = model->*memberOf(TableItems());
    QVector<QTableWidgetItem *> &headerItems = model->*memberOf(HorizontalHeaderItems());
    const int rowCount = grid->rowCount();
    const int oldColumns = grid->columnCount();
    const int newColumns = oldColumns + count;

    QVector<QTableWidgetItem *> moved(rowCount * newColumns); // every pointer null
    // Makes room for the resize below, which then allocates nothing between the notices.
    headerItems.reserve(newColumns);
    ProgressCount moves(progress, qint64(rowCount) * oldColumns);
    for (int row = 0; row < rowCount; ++row, moves.add(oldColumns)) {
        QTableWidgetItem *const *from = items.constData() + qint64(row) * oldColumns;
        QTableWidgetItem **to = moved.data() + qint64(row) * newColumns;
        for (int column = 0; column < oldColumns; ++column) {
            // The old table keeps its pointer as well, so a progress report in this loop still
            // finds the grid whole. Only a live item has a hint to set.
            if ((to[column] = from[column]))
                placedAt(from[column], row * newColumns + column);
        }
    }

    (model->*&ModelNotices::beginInsertColumns)(QModelIndex(), oldColumns, newColumns - 1);
    // The old table leaves in moved, and its pointers live on in the new one.
    items.swap(moved);
    // The size of this vector is the model's column count; the added headers are null.
    headerItems.resize(newColumns);
    (model->*&ModelNotices::endInsertColumns)();
}

// Fills the new table from the old, swaps it in, then sorts out what was dropped. With 2 x 3 old
// cells, rowSources {1, -1} and columnSources {2, 0}, new (0, 0) takes old index 1 * 3 + 2 = 5,
// new (0, 1) takes old index 3, and new row 1 stays empty.
void renumber(QTableWidget *grid, const QVector<int> &rowSources, const QVector<int> &columnSources,
              ItemDisposal &disposal, const Progress &progress)
{
    auto *model = static_cast<QTableModel *>(grid->model());
    QVector<QTableWidgetItem *> &items = model->*memberOf(TableItems());
    QVector<QTableWidgetItem *> &rowHeaders = model->*memberOf(VerticalHeaderItems());
    QVector<QTableWidgetItem *> &columnHeaders = model->*memberOf(HorizontalHeaderItems());
    const int oldColumns = grid->columnCount();
    const int newRows = rowSources.size();
    const int newColumns = columnSources.size();

    QVector<bool> rowKept(grid->rowCount(), false), columnKept(oldColumns, false);
    QVector<QTableWidgetItem *> newRowHeaders = renumberedHeaders(rowHeaders, rowSources, rowKept);
    QVector<QTableWidgetItem *> newColumnHeaders = renumberedHeaders(columnHeaders, columnSources, columnKept);
    QVector<QTableWidgetItem *> moved(newRows * newColumns); // every pointer null
    // Counts the new cells as they are filled and the old ones as they are sorted out: 2 x 3 cells
    // becoming 2 x 2 make 10.
    ProgressCount moves(progress, qint64(items.size()) + moved.size());
    for (int row = 0; row < newRows; ++row, moves.add(newColumns)) {
        if (rowSources[row] < 0)
            continue;
        QTableWidgetItem *const *from = items.constData() + qint64(rowSources[row]) * oldColumns;
        QTableWidgetItem **to = moved.data() + qint64(row) * newColumns;
        for (int column = 0; column < newColumns; ++column) {
            const int source = columnSources[column];
            // A null source cell is copied as null and has no hint to set.
            if (source >= 0 && (to[column] = from[source]))
                placedAt(to[column], row * newColumns + column);
        }
    }

    // The views hear what setRowCount(0), setColumnCount(0) and the new counts would.
    const QVector<CellEditor> keptEditors = takeKeptEditors(grid, rowSources, columnSources);
    // These take the old contents by swapping, which allocates nothing between the notices.
    QVector<QTableWidgetItem *> oldItems, oldRowHeaders, oldColumnHeaders;
    // Without rows there is nothing to announce, and the last row would be -1.
    if (!rowHeaders.isEmpty()) {
        (model->*&ModelNotices::beginRemoveRows)(QModelIndex(), 0, rowHeaders.size() - 1);
        // Cells leave together with the row headers, so the model has neither when the views hear
        // of it.
        oldItems.swap(items);
        oldRowHeaders.swap(rowHeaders);
        (model->*&ModelNotices::endRemoveRows)();
    }
    if (!columnHeaders.isEmpty()) {
        (model->*&ModelNotices::beginRemoveColumns)(QModelIndex(), 0, columnHeaders.size() - 1);
        oldColumnHeaders.swap(columnHeaders);
        (model->*&ModelNotices::endRemoveColumns)();
    }
    // Columns return while there are no rows, so an empty cell table still fits the shape. The
    // cells arrive with the rows below.
    if (newColumns > 0) {
        (model->*&ModelNotices::beginInsertColumns)(QModelIndex(), 0, newColumns - 1);
        columnHeaders.swap(newColumnHeaders);
        (model->*&ModelNotices::endInsertColumns)();
    }
    if (newRows > 0) {
        (model->*&ModelNotices::beginInsertRows)(QModelIndex(), 0, newRows - 1);
        rowHeaders.swap(newRowHeaders);
        items.swap(moved);
        (model->*&ModelNotices::endInsertRows)();
    }
    giveBackEditors(grid, keptEditors);

    // Last, with the grid in order for the event loop progress serves: the old
    // table drops its kept pointers, the rest is disposed of.
    for (int row = 0; row < rowKept.size(); ++row, moves.add(oldColumns)) {
        // A dropped row leaves all its cells in oldItems for the disposal; only its header is
        // deleted here.
        if (!rowKept[row]) {
            discard(oldRowHeaders[row]);
            continue;
        }
        QTableWidgetItem **old = oldItems.data() + qint64(row) * oldColumns;
        for (int column = 0; column < oldColumns; ++column) {
            // Kept by row and by column, the item now belongs to the new table; left here, it
            // would be deleted under the grid.
            if (columnKept[column])
                old[column] = nullptr;
        }
    }
    for (int column = 0; column < oldColumns; ++column) {
        if (!columnKept[column])
            discard(oldColumnHeaders[column]);
    }
    disposal.dispose(std::move(oldItems));
}

void removeRows(QTableWidget *grid, int first, int count, ItemDisposal &disposal)
{
    auto *model = static_cast<QTableModel *>(grid->model());
    QVector<QTableWidgetItem *> &items = model->*memberOf(TableItems());
    QVector<QTableWidgetItem *> &rowHeaders = model->*memberOf(VerticalHeaderItems());
    // The whole range must lie within the grid, or nothing is removed.
    if (first < 0 || count <= 0 || first + count > rowHeaders.size())
        return;
    const int columnCount = grid->columnCount();
    const int start = first * columnCount;
    const int removedCells = count * columnCount;
    const int keptCells = items.size() - removedCells;
    // Copies whichever part is smaller. Of 10 rows by 4 columns, removing 7 rows from row 2 gives
    // start 8, 28 removed cells and 12 kept, so the kept ones are copied; removing 3 rows copies
    // the 12 removed cells instead.
    const bool copyKept = keptCells < removedCells;
    QVector<QTableWidgetItem *> copied(copyKept ? keptCells : removedCells);
    if (copyKept) {
        std::copy(items.constBegin(), items.constBegin() + start, copied.begin());
        // Closes the gap: in the 7-row example, 8 cells from the front are followed by the last 4,
        // from old index 36.
        std::copy(items.constBegin() + start + removedCells, items.constEnd(), copied.begin() + start);
    } else {
        std::copy(items.constBegin() + start, items.constBegin() + start + removedCells, copied.begin());
    }
    // Saved before the remove below drops these pointers from the model.
    const QVector<QTableWidgetItem *> removedHeaders = rowHeaders.mid(first, count);

    (model->*&ModelNotices::beginRemoveRows)(QModelIndex(), first, first + count - 1);
    if (copyKept) {
        // From here copied is the old table at its full size, so the offsets below are old
        // indexes.
        items.swap(copied);
        // The old table keeps only the removed pointers.
        std::fill(copied.begin(), copied.begin() + start, nullptr);
        std::fill(copied.begin() + start + removedCells, copied.end(), nullptr);
    } else {
        // Shifts the later cells down in place; the removed pointers survive in copied.
        items.remove(start, removedCells);
    }
    // The size of this vector is the model's row count, so it must shrink before the end notice.
    rowHeaders.remove(first, count);
    (model->*&ModelNotices::endRemoveRows)();

    for (QTableWidgetItem *header : removedHeaders)
        discard(header);
    // Holds the removed items in either case, with nulls around them where the old table was
    // swapped out.
    disposal.dispose(std::move(copied));
}

} // namespace itemtable
