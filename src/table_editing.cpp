// Table: cloning, adding and deleting rows and columns.
#include "table.h"

#include "core/consoleout.h"

#include <QTableWidget>
#include <algorithm>

QList<int> Table::get_select_row_or_col_nums(const QString &flag) const
{
    const bool rows = flag != QLatin1String("col");
    QList<int> numbers;
    const QList<QTableWidgetItem *> items = tableWidget->selectedItems();
    if (items.isEmpty()) {
        const QModelIndex current = tableWidget->currentIndex();
        numbers.append(rows ? current.row() : current.column()); // -1 when no cell is current
        return numbers;
    }
    numbers.reserve(items.size());
    for (const QTableWidgetItem *item : items)
        numbers.append(rows ? item->row() : item->column());
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

void Table::copy_rows()
{
    const QList<int> rows = get_select_row_or_col_nums(QStringLiteral("row"));
    const int columnCount = tableWidget->columnCount();
    for (const int source : rows) {
        const int target = tableWidget->rowCount();
        tableWidget->insertRow(target);
        if (source < 0)
            continue;
        for (int column = 0; column < columnCount; ++column) {
            if (const QTableWidgetItem *item = tableWidget->item(source, column))
                tableWidget->setItem(target, column, new QTableWidgetItem(item->text()));
        }
    }
}

void Table::copy_cols()
{
    const QList<int> columns = get_select_row_or_col_nums(QStringLiteral("col"));
    const int rowCount = tableWidget->rowCount();
    for (const int source : columns) {
        const int target = tableWidget->columnCount();
        tableWidget->insertColumn(target);
        consoleout::writeLine(QString::number(rowCount));
        if (source < 0)
            continue;
        for (int row = 0; row < rowCount; ++row) {
            const QTableWidgetItem *item = tableWidget->item(row, source);
            if (!item)
                continue;
            consoleout::writeLine(item->text());
            consoleout::writeLine(QStringLiteral("%1 %2").arg(row).arg(source));
            tableWidget->setItem(row, target, new QTableWidgetItem(item->text()));
        }
    }
}

void Table::add_line()
{
    tableWidget->insertRow(tableWidget->rowCount());
}

void Table::add_col()
{
    tableWidget->insertColumn(tableWidget->columnCount());
}

void Table::del_lines()
{
    const QList<int> rows = get_select_row_or_col_nums(QStringLiteral("row"));
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        tableWidget->removeRow(*it);
}

void Table::del_cols()
{
    const QList<int> columns = get_select_row_or_col_nums(QStringLiteral("col"));
    for (auto it = columns.crbegin(); it != columns.crend(); ++it)
        tableWidget->removeColumn(*it);
}
