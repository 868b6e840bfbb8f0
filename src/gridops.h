#ifndef GRIDOPS_H
#define GRIDOPS_H

#include <QList>
#include <QStringList>
#include <QVector>

class QTableWidget;

// Whole-grid work shared by the window's commands and the benchmark: filling
// the grid from parsed rows, reading its texts back, and appending and
// removing many rows or columns at once.
namespace gridops {

// Replaces the grid's contents: one row per parsed row, columnCount columns,
// an item for every field and an empty cell past the end of a short row.
void fill(QTableWidget *grid, const QList<QStringList> &rows, int columnCount);

// The texts of every cell, row by row; an empty cell gives emptyCellText.
QVector<QStringList> texts(const QTableWidget *grid, const QString &emptyCellText);

} // namespace gridops

#endif
