#ifndef GRIDOPS_H
#define GRIDOPS_H

#include <QList>
#include <QStringList>
#include <QVector>
#include <functional>

class QTableWidget;

// Whole-grid work for the window's commands, in time linear in the cells it
// touches. The toolkit inserts or removes a column by moving every later
// cell once per row, and a row by moving every later cell, so many rows or
// any column cost time that grows with the square of the table; these
// functions rebuild the grid in one pass instead. The grid, its selection and
// current cell come out as the toolkit's one-at-a-time path leaves them.
namespace gridops {

// Told now and then how many of how many rows are done.
using Progress = std::function<void(int done, int total)>;

// Replaces the grid's contents: one row per parsed row, columnCount columns,
// an item for every field and an empty cell past the end of a short row.
void fill(QTableWidget *grid, const QList<QStringList> &rows, int columnCount, const Progress &progress = {});

// The texts of every cell, row by row; an empty cell gives emptyCellText.
QVector<QStringList> texts(const QTableWidget *grid, const QString &emptyCellText, const Progress &progress = {});

// Appends a copy of each source row at the bottom, in order; a source of -1
// appends a blank row. Empty cells stay empty in the copy.
void appendRowCopies(QTableWidget *grid, const QList<int> &sourceRows);

// Appends count blank columns at the right.
void appendColumns(QTableWidget *grid, int count);

// Removes the rows or columns (ascending, without duplicates); numbers that
// name no row or column are ignored.
void removeRows(QTableWidget *grid, const QList<int> &rows);
void removeColumns(QTableWidget *grid, const QList<int> &columns);

} // namespace gridops

#endif
