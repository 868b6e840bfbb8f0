#ifndef ITEMTABLE_H
#define ITEMTABLE_H

#include "core/progress.h"

#include <QVector>

class QTableWidget;

// The toolkit's own table of a grid's item pointers, one pointer a cell,
// row after row, reached directly where its public functions would move
// every later pointer once per row. This is the one place that knows how
// Qt 5's QTableWidget keeps its items (its private header); what it does
// leaves the grid, its items and its views exactly as the toolkit's own
// insertion leaves them.
namespace itemtable {

// Appends count blank columns at the right, moving each item pointer once.
// The new table of pointers is made before the grid changes, so running
// out of memory (std::bad_alloc) leaves the grid as it was. Progress is
// reported while the grid is still as it was.
void appendColumns(QTableWidget *grid, int count, const Progress &progress = {});

// Rebuilds the grid from its own cells: new row r, column c holds what old
// row rowSources[r], column columnSources[c] held (a source of -1 gives
// empty cells and no header item; each old row or column is the source of
// at most one new one). Every kept pointer moves once; the items of cells
// no longer shown, and their header items, are deleted. The views learn of
// it as if every row and column had been removed and the new ones
// inserted, so the selection, the current cell and the sections' sizes are
// the caller's to set again. What is allocated comes before the grid
// changes, as for appendColumns.
void renumber(QTableWidget *grid, const QVector<int> &rowSources, const QVector<int> &columnSources,
              const Progress &progress = {});

} // namespace itemtable

#endif
