// Table: cloning, adding and deleting rows and columns.
#include "window/table.h"

#include "grid/cellitem.h"
#include "grid/gridmemory.h"
#include "platform/consoleout.h"
#include "window/longwork.h"
#include "window/menuentries.h"

#include <QItemSelectionModel>

#include <functional>
#include <limits>
#include <new>

// Gives the numbers in ascending order, each once however many ranges cover it. A flag other than
// "col" means rows. A row or column counts as chosen when an item lies inside the selected part of
// it: with rows 2 to 4 selected and row 3 holding no item there, the result is 2 and 4.
QList<int> Table::get_select_row_or_col_nums(const QString &flag) const
{
    const bool rows = flag != QLatin1String("col");
    // As QTableWidget::selectedItems would, without a list of millions of items.
    QVector<bool> meant(rows ? tableWidget->rowCount() : tableWidget->columnCount(), false);
    for (const QItemSelectionRange &range : tableWidget->selectionModel()->selection()) {
        const int first = rows ? range.top() : range.left();
        const int last = rows ? range.bottom() : range.right();
        const int across = rows ? range.left() : range.top();
        const int acrossLast = rows ? range.right() : range.bottom();
        for (int number = first; number <= last; ++number) {
            // The scan of a line stops at its first item, and a line marked by an earlier range is
            // not scanned again.
            for (int other = across; !meant[number] && other <= acrossLast; ++other)
                meant[number] = tableWidget->item(rows ? number : other, rows ? other : number) != nullptr;
        }
    }
    QList<int> numbers;
    for (int number = 0; number < meant.size(); ++number) {
        if (meant[number])
            numbers.append(number);
    }
    // Also reached when cells are selected but none of them has an item, so the list returned
    // holds at least one number.
    if (numbers.isEmpty()) {
        const QModelIndex current = tableWidget->currentIndex();
        numbers.append(rows ? current.row() : current.column()); // -1 when no cell is current
    }
    return numbers;
}

namespace {

// False when the work ran out of memory; told once the progress window is gone.
bool withinMemory(const std::function<void()> &work)
{
    try {
        // A LongWork declared inside the work is destroyed while the exception unwinds, before
        // false is returned. Exceptions other than bad_alloc pass through to the caller.
        work();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

QString workLabel(void (Table::*command)())
{
    return QStringLiteral("正在") + menuText(command);
}

} // namespace

// Takes the counts the table would have afterwards and the number of items to be created. On false
// the reason has already been reported, so the caller just returns; it has to ask before it
// changes the grid.
bool Table::fitsGrid(const QString &command, qint64 rows, qint64 columns, qint64 newItems)
{
    constexpr qint64 kMaxCount = std::numeric_limits<int>::max();
    // The counts are tested before they are multiplied: two values of at most 2147483647 have a
    // product that fits in qint64.
    if (rows > kMaxCount || columns > kMaxCount || rows * columns > Grid::kMaxCells) {
        reportFailure(QStringLiteral("%1后表格将有 %2 行 × %3 列，超过表格控件能容纳的 %4 个单元格，表格未改动。")
                          .arg(command)
                          .arg(rows)
                          .arg(columns)
                          .arg(Grid::kMaxCells));
        return false;
    }
    const qint64 needed
        = gridmemory::reshapeBytes(tableWidget->rowCount(), tableWidget->columnCount(), rows, columns, newItems);
    // An empty string means that the memory suffices. Otherwise memoryRefusal calls the lambda
    // with whole megabytes, so a need of 1048577 bytes is shown as 2.
    const QString refusal = memoryRefusal(needed, [&](qint64 neededMb, qint64 availableMb) {
        return QStringLiteral("%1需要约 %2 MB 内存，当前只有 %3 MB 可用，表格未改动。")
            .arg(command)
            .arg(neededMb)
            .arg(availableMb);
    });
    if (!refusal.isEmpty()) {
        reportFailure(refusal);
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
    const QString command = menuText(&Table::copy_rows);
    // Read once, so that the check and the copying work on the same rows.
    const QList<int> rows = get_select_row_or_col_nums(QStringLiteral("row"));
    if (!fitsGrid(command, qint64(tableWidget->rowCount()) + rows.size(), tableWidget->columnCount(),
                  tableWidget->itemCount(rows, Qt::Vertical)))
        return;
    const bool done = withinMemory([&] {
        LongWork work(this, workLabel(&Table::copy_rows));
        tableWidget->appendCopies(rows, Qt::Vertical, work.reporter());
    });
    if (!done)
        reportOutOfMemory(command);
}

void Table::copy_cols()
{
    const QString command = menuText(&Table::copy_cols);
    const QList<int> columns = get_select_row_or_col_nums(QStringLiteral("col"));
    const int rowCount = tableWidget->rowCount();
    // Widened before the addition, as the sum could pass the range of int before fitsGrid sees it.
    if (!fitsGrid(command, rowCount, qint64(tableWidget->columnCount()) + columns.size(),
                  tableWidget->itemCount(columns, Qt::Horizontal)))
        return;
    const bool done = withinMemory([&] {
        LongWork work(this, workLabel(&Table::copy_cols));
        tableWidget->appendCopies(columns, Qt::Horizontal, phase(work.reporter(), 0, 50));

        // A line a copied column and two a copied cell: in a LineBatch, as
        // writing them one by one takes far longer than placing the copies.
        const consoleout::LineBatch lines;
        ItemTextReader itemText(tableWidget);
        // Asked again because the copies are now included: 5 columns with 2 copied give 7, and the
        // copies start at column 5.
        const int columnCount = tableWidget->columnCount();
        const int firstCopy = columnCount - columns.size();
        ProgressCount count(phase(work.reporter(), 50, 100), qint64(columns.size()) * rowCount);
        for (int copy = 0; copy < columns.size(); ++copy) {
            consoleout::writeLine(QString::number(rowCount));
            const QString sourceColumn = QLatin1Char(' ') + QString::number(columns[copy]);
            QString place;
            for (int row = 0; row < rowCount; ++row) {
                // The cells lie row by row, so in a table of 7 columns the second copy (column 6)
                // in row 2 is at 2 * 7 + 5 + 1 = 20.
                count.add();
                // Read after each progress report, which serves the event loop.
                const QTableWidgetItem *item = tableWidget->cells()[qint64(row) * columnCount + firstCopy + copy];
                if (item) {
                    consoleout::writeLine(itemText(item));
                    // setNum replaces the previous text. The pair names the row and the column
                    // copied from, not the new column: "0 3" for row 0 of a copy of column 3.
                    place.setNum(row);
                    place += sourceColumn;
                    consoleout::writeLine(place);
                }
            }
        }
    });
    if (!done)
        reportOutOfMemory(command);
}

void Table::add_line()
{
    if (!fitsGrid(menuText(&Table::add_line), qint64(tableWidget->rowCount()) + 1, tableWidget->columnCount(), 0))
        return;
    // Inserting at the row count puts the new row at the bottom.
    tableWidget->insertRow(tableWidget->rowCount());
}

void Table::add_col()
{
    const QString command = menuText(&Table::add_col);
    if (!fitsGrid(command, tableWidget->rowCount(), qint64(tableWidget->columnCount()) + 1, 0))
        return;
    const bool done = withinMemory([&] {
        LongWork work(this, workLabel(&Table::add_col));
        // With the cells stored row by row, a wider table moves the start of each row after the
        // first, hence the progress report for a single column.
        tableWidget->appendColumns(1, work.reporter());
    });
    if (!done)
        reportOutOfMemory(command);
}

// Not checked against the memory left: it needs at most a pointer table the
// size of the old one.
void Table::del_lines()
{
    const bool done = withinMemory([&] {
        LongWork work(this, workLabel(&Table::del_lines));
        // The selection is gathered inside the work, so running out of memory while listing the
        // rows is reported as well.
        tableWidget->removeRows(get_select_row_or_col_nums(QStringLiteral("row")), work.reporter());
    });
    if (!done)
        reportOutOfMemory(menuText(&Table::del_lines));
}

void Table::del_cols()
{
    const bool done = withinMemory([&] {
        LongWork work(this, workLabel(&Table::del_cols));
        // Like del_lines, without a fitsGrid check, and with the list of columns built where
        // bad_alloc is caught.
        tableWidget->removeColumns(get_select_row_or_col_nums(QStringLiteral("col")), work.reporter());
    });
    if (!done)
        reportOutOfMemory(menuText(&Table::del_cols));
}
