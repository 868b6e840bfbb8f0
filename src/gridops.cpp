/*
 * Carries a whole table of text into a grid and back out, cell by cell in row order. fill() makes
 * an item for each field it is given, and texts() reads the grid without changing it. A cell
 * without an item stays distinct from one whose item holds empty text.
 */
#include "gridops.h"

#include <QTableWidget>

namespace gridops {

void fill(QTableWidget *grid, const QList<QStringList> &rows, int columnCount)
{
    // Emptying the grid first drops every item of the earlier table.
    grid->setRowCount(0);
    grid->setRowCount(rows.size());
    // Must cover the longest row: setItem places items only inside the grid's bounds.
    grid->setColumnCount(columnCount);
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList &fields = rows[row];
        for (int column = 0; column < fields.size(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(fields[column]));
    }
}

QVector<QStringList> texts(const QTableWidget *grid, const QString &emptyCellText)
{
    const int rowCount = grid->rowCount();
    const int columnCount = grid->columnCount();
    QVector<QStringList> rows(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        QStringList &fields = rows[row];
        fields.reserve(columnCount);
        for (int column = 0; column < columnCount; ++column) {
            const QTableWidgetItem *item = grid->item(row, column);
            fields.append(item ? item->text() : emptyCellText);
        }
    }
    return rows;
}

} // namespace gridops
