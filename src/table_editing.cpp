// Table: cloning, adding and deleting rows and columns.
#include "table.h"

#include "cellitem.h"
#include "core/consoleout.h"
#include "gridops.h"
#include "itembatch.h"
#include "longwork.h"

#include <QItemSelectionModel>
#include <QTableWidget>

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

void Table::copy_rows()
{
    LongWork work(this, QStringLiteral("正在克隆所选行"));
    gridops::appendRowCopies(tableWidget, get_select_row_or_col_nums(QStringLiteral("row")),
                             work.reporter());
}

void Table::copy_cols()
{
    LongWork work(this, QStringLiteral("正在克隆所选列"));
    const QList<int> columns = get_select_row_or_col_nums(QStringLiteral("col"));
    const int rowCount = tableWidget->rowCount();
    int target = tableWidget->columnCount();
    gridops::appendColumns(tableWidget, columns.size(), work.reporter());
    ItemBatch batch(tableWidget);
    const qint64 total = qint64(columns.size()) * rowCount;
    qint64 done = 0;
    // Two lines for every copied cell: written in pieces, not one by one.
    const consoleout::LineBatch lines;
    GridTexts itemText(tableWidget);
    for (const int source : columns) {
        consoleout::writeLine(QString::number(rowCount));
        for (int row = 0; source >= 0 && row < rowCount; ++row) {
            // Every cell is written out, which takes far longer than placing it.
            if (++done % 4096 == 0)
                work.progress(done, total);
            const QTableWidgetItem *item = tableWidget->item(row, source);
            if (!item)
                continue;
            consoleout::writeLine(itemText(item));
            consoleout::writeLine(QStringLiteral("%1 %2").arg(row).arg(source));
            batch.place(row, target, textCopy(item));
        }
        ++target;
    }
}

void Table::add_line()
{
    tableWidget->insertRow(tableWidget->rowCount());
}

void Table::add_col()
{
    LongWork work(this, QStringLiteral("正在增加空白列"));
    gridops::appendColumns(tableWidget, 1, work.reporter());
}

void Table::del_lines()
{
    LongWork work(this, QStringLiteral("正在删除所选行"));
    gridops::removeRows(tableWidget, get_select_row_or_col_nums(QStringLiteral("row")),
                        work.reporter());
}

void Table::del_cols()
{
    LongWork work(this, QStringLiteral("正在删除所选列"));
    gridops::removeColumns(tableWidget, get_select_row_or_col_nums(QStringLiteral("col")),
                           work.reporter());
}
