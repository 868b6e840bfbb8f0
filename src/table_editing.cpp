// Table: cloning, adding and deleting rows and columns.
#include "table.h"

#include "cellitem.h"
#include "core/consoleout.h"
#include "core/memoryinfo.h"
#include "core/tablememory.h"
#include "gridops.h"
#include "itembatch.h"
#include "longwork.h"

#include <QItemSelectionModel>
#include <QTableWidget>

#include <functional>
#include <limits>
#include <new>

QList<int> Table::get_select_row_or_col_nums(const QString &flag) const
{
    const bool rows = flag != QLatin1String("col");
    // The rows (or columns) of the selected cells that hold an item. Walking
    // the selection's ranges gives the same numbers as the list of selected
    // items, without building that list for a selection of millions of cells.
    QVector<bool> meant(rows ? tableWidget->rowCount() : tableWidget->columnCount(), false);
    for (const QItemSelectionRange &range : tableWidget->selectionModel()->selection()) {
        const int first = rows ? range.top() : range.left();
        const int last = rows ? range.bottom() : range.right();
        const int across = rows ? range.left() : range.top();
        const int acrossLast = rows ? range.right() : range.bottom();
        for (int number = first; number <= last; ++number) {
            for (int other = across; !meant[number] && other <= acrossLast; ++other)
                meant[number] = tableWidget->item(rows ? number : other, rows ? other : number) != nullptr;
        }
    }
    QList<int> numbers;
    for (int number = 0; number < meant.size(); ++number) {
        if (meant[number])
            numbers.append(number);
    }
    if (numbers.isEmpty()) {
        const QModelIndex current = tableWidget->currentIndex();
        numbers.append(rows ? current.row() : current.column()); // -1 when no cell is current
    }
    return numbers;
}

namespace {

// Runs the work, which leaves the grid as it was when it runs out of memory
// (the gridops functions allocate what is theirs before the grid changes);
// false when it did. The caller tells the user once the work's progress
// window is gone.
bool withinMemory(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace

bool Table::fitsGrid(const QString &command, qint64 rows, qint64 columns, qint64 newItems, bool rebuilt)
{
    constexpr qint64 kMaxCount = std::numeric_limits<int>::max();
    if (rows > kMaxCount || columns > kMaxCount || rows * columns > csvformat::kMaxCells) {
        reportFailure(QStringLiteral("%1后表格将有 %2 行 × %3 列，超过表格控件能容纳的 %4 个单元格，表格未改动。")
                          .arg(command).arg(rows).arg(columns).arg(csvformat::kMaxCells));
        return false;
    }
    const qint64 needed = tablememory::reshapeBytes(tableWidget->rowCount(), tableWidget->columnCount(), rows,
                                                    columns, newItems, rebuilt);
    std::int64_t available = 0;
    if (!memoryinfo::fits(needed, &available)) {
        reportFailure(QStringLiteral("%1需要约 %2 MB 内存，当前只有 %3 MB 可用，表格未改动。")
                          .arg(command).arg(tablememory::megabytesUp(needed))
                          .arg(tablememory::megabytesDown(available)));
        return false;
    }
    return true;
}

void Table::reportOutOfMemory(const QString &command)
{
    reportFailure(QStringLiteral("内存不足，%1未能完成，表格未改动。").arg(command));
}

void Table::copy_rows()
{
    const QString command = QStringLiteral("克隆所选行");
    const QList<int> rows = get_select_row_or_col_nums(QStringLiteral("row"));
    if (!fitsGrid(command, qint64(tableWidget->rowCount()) + rows.size(), tableWidget->columnCount(),
                  gridops::itemCount(tableWidget, rows, Qt::Vertical), false))
        return;
    const bool done = withinMemory([&] {
        LongWork work(this, QStringLiteral("正在克隆所选行"));
        gridops::appendRowCopies(tableWidget, rows, work.reporter());
    });
    if (!done)
        reportOutOfMemory(command);
}

void Table::copy_cols()
{
    const QString command = QStringLiteral("克隆所选列");
    const QList<int> columns = get_select_row_or_col_nums(QStringLiteral("col"));
    const int rowCount = tableWidget->rowCount();
    if (!fitsGrid(command, rowCount, qint64(tableWidget->columnCount()) + columns.size(),
                  gridops::itemCount(tableWidget, columns, Qt::Horizontal), true))
        return;
    const bool done = withinMemory([&] {
        LongWork work(this, QStringLiteral("正在克隆所选列"));
        const qint64 total = qint64(columns.size()) * rowCount;
        gridops::ItemCopies copies;
        copies.reserve(total);
        for (const int source : columns) {
            for (int row = 0; row < rowCount; ++row)
                copies.add(source >= 0 ? tableWidget->item(row, source) : nullptr);
        }
        gridops::appendColumns(tableWidget, columns.size(), work.reporter());

        // From here on nothing is allocated but the lines' text.
        int target = tableWidget->columnCount() - columns.size();
        ItemBatch batch(tableWidget);
        qint64 copied = 0;
        // Two lines for every copied cell: written in pieces, not one by one.
        const consoleout::LineBatch lines;
        GridTexts itemText(tableWidget);
        for (const int source : columns) {
            consoleout::writeLine(QString::number(rowCount));
            for (int row = 0; row < rowCount; ++row, ++copied) {
                // Every cell is written out, which takes far longer than placing it.
                if (copied % 4096 == 0)
                    work.progress(copied, total);
                QTableWidgetItem *copy = copies.take(copied);
                if (!copy)
                    continue;
                consoleout::writeLine(itemText(copy));
                consoleout::writeLine(QStringLiteral("%1 %2").arg(row).arg(source));
                batch.place(row, target, copy);
            }
            ++target;
        }
    });
    if (!done)
        reportOutOfMemory(command);
}

void Table::add_line()
{
    if (!fitsGrid(QStringLiteral("增加空白行"), qint64(tableWidget->rowCount()) + 1, tableWidget->columnCount(), 0,
                  false))
        return;
    tableWidget->insertRow(tableWidget->rowCount());
}

void Table::add_col()
{
    const QString command = QStringLiteral("增加空白列");
    if (!fitsGrid(command, tableWidget->rowCount(), qint64(tableWidget->columnCount()) + 1, 0, true))
        return;
    const bool done = withinMemory([&] {
        LongWork work(this, QStringLiteral("正在增加空白列"));
        gridops::appendColumns(tableWidget, 1, work.reporter());
    });
    if (!done)
        reportOutOfMemory(command);
}

// Deleting shrinks the grid, but rebuilding it takes a pointer an old cell
// while it runs.
void Table::del_lines()
{
    const bool done = withinMemory([&] {
        LongWork work(this, QStringLiteral("正在删除所选行"));
        gridops::removeRows(tableWidget, get_select_row_or_col_nums(QStringLiteral("row")), work.reporter());
    });
    if (!done)
        reportOutOfMemory(QStringLiteral("删除所选行"));
}

void Table::del_cols()
{
    const bool done = withinMemory([&] {
        LongWork work(this, QStringLiteral("正在删除所选列"));
        gridops::removeColumns(tableWidget, get_select_row_or_col_nums(QStringLiteral("col")), work.reporter());
    });
    if (!done)
        reportOutOfMemory(QStringLiteral("删除所选列"));
}
