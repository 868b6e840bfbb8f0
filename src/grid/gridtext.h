#ifndef GRIDTEXT_H
#define GRIDTEXT_H

#include "format/csvformat.h"
#include "grid/cellitem.h"
#include "format/textpieces.h"

#include <QString>
#include <functional>
#include <string_view>
#include <vector>

class Grid;
class QTableWidgetItem;
class QTableWidgetSelectionRange;

// The grid as a file's text (csvformat's joins, emptyCellText for an empty
// cell), in pieces of about pieceUnits (other sizes: a seam for the tests) or
// one field more. The grid must not change meanwhile.
class FileText : public csvformat::TextPieces
{
public:
    static constexpr qsizetype kPieceUnits = qsizetype(1) << 21;

    FileText(const Grid *grid, const QString &emptyCellText, qsizetype pieceUnits = kPieceUnits);

    void rewind() override;
    QStringView next() override;
    qint64 done() const override { return qint64(row) * columnCount + column; }
    qint64 total() const override { return qint64(rowCount) * columnCount; }
    // The cells of a file loaded as UTF-8 are copied as they are.
    bool givesUtf8() const override { return true; }
    bool nextUtf8(const QByteArray &lineBreak, qsizetype budget, QByteArray &bytes) override;

private:
    // Appends as much of the field as the budget takes, keeping the rest.
    bool appendUtf8Field(const QTableWidgetItem *item, const QByteArray &lineBreak, qsizetype budget,
                         QByteArray &bytes);
    bool appendPending(const QByteArray &lineBreak, qsizetype budget, QByteArray &bytes);

    const Grid *grid;
    const int rowCount;
    const int columnCount;
    const QString emptyCellText;
    const qsizetype pieceUnits;
    ItemTextReader itemText;
    csvformat::TextBuilder text;
    int row = 0;
    int column = 0;
    // What nextUtf8 has left of a field larger than its budget.
    std::string_view pendingBytes;
    QString pendingText;
    qsizetype pendingAt = 0;
};

// The clipboard's text of a range: each cell's text and a TAB, each row an LF; an
// empty cell gives no text. Length, then text, are made over the cores; the grid
// must not change in between.
class RangeText
{
public:
    RangeText(const Grid *grid, const QTableWidgetSelectionRange &range);

    qint64 length() const { return runStarts.back(); }
    QString text() const;

private:
    // Calls work for each run of rows, side by side, each with its own reader.
    void forEachRun(const std::function<void(QTableWidgetItem *const *cells, ItemTextReader &, int run, int firstRow,
                                             int endRow)> &work) const;

    const Grid *grid;
    int columnCount;
    int top, left, right;
    std::vector<int> runRows;      // the first row of each run, and the end
    std::vector<qint64> runStarts; // where each run's text starts, and the end
};

#endif
