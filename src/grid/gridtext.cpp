/*
 * Turns the grid's cells into text, piece by piece for a file and in one go for the clipboard. The
 * file side keeps its place in row and column between calls; next and nextUtf8 share that place,
 * so a pass stays with one of them and rewind comes before another pass. The clipboard side goes
 * over the same runs of rows twice: the constructor measures each run, and text() then fills them
 * in parallel at the offsets found.
 */
#include "grid/gridtext.h"

#include "base/parallel.h"
#include "format/textcodec.h"
#include "grid/grid.h"

#include <algorithm>

FileText::FileText(const Grid *grid, const QString &emptyCellText, qsizetype pieceUnits)
    : grid(grid)
    , rowCount(grid->rowCount())
    , columnCount(grid->columnCount())
    , emptyCellText(emptyCellText)
    , pieceUnits(pieceUnits)
    , itemText(grid)
    , text(pieceUnits + 1024)
{
}

void FileText::rewind()
{
    text = csvformat::TextBuilder(pieceUnits + 1024);
    row = 0;
    column = 0;
    // The rest of a field from a pass that was stopped goes too, or it would open the next pass.
    pendingBytes = {};
    pendingText.clear();
    pendingAt = 0;
}

bool FileText::nextUtf8(const QByteArray &lineBreak, qsizetype budget, QByteArray &bytes)
{
    if (!appendPending(lineBreak, budget, bytes))
        return false;
    // While some of the field remains, the position stays put, as the next separator belongs after
    // it.
    if (!pendingBytes.empty() || pendingAt < pendingText.size())
        return true;
    QTableWidgetItem *const *const cells = grid->cells();
    for (; row < rowCount; ++row) {
        // The break goes before each row but the first, so none ends the text. A row resumed
        // midway has column above 0 and gets no second break.
        if (column == 0 && row > 0)
            bytes += lineBreak;
        while (column < columnCount) {
            if (column > 0)
                bytes += ',';
            // The column moves on before the field is appended, so a later call resumes at the
            // cell after it. The index is computed in 64 bits, as rows times columns may exceed an
            // int.
            const QTableWidgetItem *item = cells[qint64(row) * columnCount + column++];
            if (!appendUtf8Field(item, lineBreak, budget, bytes))
                return false;
            if (bytes.size() >= budget && column < columnCount)
                return true;
        }
        column = 0;
        if (bytes.size() >= budget) {
            // Returning skips the loop's own step; without this one the row would be written
            // again.
            ++row;
            return true;
        }
    }
    return true;
}

bool FileText::appendUtf8Field(const QTableWidgetItem *item, const QByteArray &lineBreak, qsizetype budget,
                               QByteArray &bytes)
{
    std::string_view loaded;
    // Fields loaded as UTF-8 are only viewed, without decoding. Other items are read as text and
    // copied, since the reader's view lasts only until its next call.
    if (item && itemText.loadedBytes(item, &loaded) && itemText.loadedRows().encoding() == csvformat::Encoding::Utf8)
        pendingBytes = loaded;
    else
        pendingText = item ? itemText(item).toString() : emptyCellText;
    pendingAt = 0;
    return appendPending(lineBreak, budget, bytes);
}

bool FileText::appendPending(const QByteArray &lineBreak, qsizetype budget, QByteArray &bytes)
{
    // The budget is held against the whole of bytes, whatever it held before the call. A room of
    // at least 1 lets a call advance even when bytes is already full.
    const qsizetype room = std::max<qsizetype>(budget - bytes.size(), 1);
    if (!pendingBytes.empty()) {
        // The cut may fall inside a character, as the rest follows byte for byte.
        const size_t taken = std::min(pendingBytes.size(), size_t(room));
        bytes.append(pendingBytes.data(), int(taken));
        pendingBytes.remove_prefix(taken);
        return true;
    }
    if (pendingAt < pendingText.size()) {
        // A UTF-16 unit takes up to three bytes; a pair stays whole.
        qsizetype units = std::min(pendingText.size() - pendingAt, std::max<qsizetype>(room / 3, 2));
        // appendUtf8 refuses half a pair. A room of 300 gives 100 units, or 101 if the 100th is a
        // high surrogate with more text after it.
        if (pendingAt + units < pendingText.size() && pendingText.at(int(pendingAt + units - 1)).isHighSurrogate())
            ++units;
        if (!textcodec::appendUtf8(QStringView(pendingText).mid(pendingAt, units), lineBreak, bytes))
            return false;
        pendingAt += units;
        if (pendingAt == pendingText.size()) {
            pendingText.clear();
            pendingAt = 0;
        }
    }
    return true;
}

QStringView FileText::next()
{
    QTableWidgetItem *const *const cells = grid->cells();
    text.dropText();
    for (; row < rowCount; ++row) {
        // A piece cut inside a row leaves column above 0, so the row is not started twice.
        if (column == 0)
            text.startRow();
        while (column < columnCount) {
            const QTableWidgetItem *item = cells[qint64(row) * columnCount + column++];
            text.appendField(item ? itemText(item) : QStringView(emptyCellText));
            if (text.text().size() >= pieceUnits && column < columnCount)
                return text.text();
        }
        column = 0;
        if (text.text().size() >= pieceUnits) {
            ++row;
            return text.text();
        }
    }
    return text.text();
}

RangeText::RangeText(const Grid *grid, const QTableWidgetSelectionRange &range)
    : grid(grid)
    , columnCount(grid->columnCount())
    , top(range.topRow())
    , left(range.leftColumn())
    , right(range.rightColumn())
{
    const int rows = range.rowCount();
    // Even an empty range gets one run, which keeps the division below from dividing by zero.
    const int runs = std::max(1, std::min(rows, parallel::threadCount()));
    // Ten rows in 4 runs begin at top + 0, 2, 5 and 7, and the last entry is the end, top + 10.
    for (int run = 0; run <= runs; ++run)
        runRows.push_back(top + int(qint64(rows) * run / runs));
    std::vector<qint64> lengths(static_cast<size_t>(runs), 0);
    forEachRun([&](QTableWidgetItem *const *cells, ItemTextReader &itemText, int run, int firstRow, int endRow) {
        // The separators: a TAB for each of the right - left + 1 columns, and the LF.
        qint64 length = qint64(endRow - firstRow) * (right - left + 2);
        for (int row = firstRow; row < endRow; ++row) {
            QTableWidgetItem *const *rowCells = cells + qint64(row) * columnCount;
            for (int column = left; column <= right; ++column) {
                if (const QTableWidgetItem *item = rowCells[column])
                    length += itemText(item).size();
            }
        }
        // Each run writes its own element only, so no lock is needed.
        lengths[size_t(run)] = length;
    });
    // Lengths of 5, 0 and 7 give starts of 0, 5, 5 and 12, the last being the whole length.
    runStarts.push_back(0);
    for (const qint64 length : lengths)
        runStarts.push_back(runStarts.back() + length);
}

QString RangeText::text() const
{
    // length() has to fit in an int. The units can start uninitialized because the runs write each
    // of them.
    QString text(int(length()), Qt::Uninitialized);
    // Taken once, before the runs start: they write through this pointer into ranges that do not
    // overlap.
    QChar *const begin = text.data();
    forEachRun([&](QTableWidgetItem *const *cells, ItemTextReader &itemText, int run, int firstRow, int endRow) {
        QChar *out = begin + runStarts[size_t(run)];
        for (int row = firstRow; row < endRow; ++row) {
            QTableWidgetItem *const *rowCells = cells + qint64(row) * columnCount;
            for (int column = left; column <= right; ++column) {
                if (const QTableWidgetItem *item = rowCells[column]) {
                    const QStringView cell = itemText(item);
                    out = std::copy(cell.begin(), cell.end(), out);
                }
                *out++ = QLatin1Char('\t');
            }
            *out++ = QLatin1Char('\n');
        }
        // Holds only while both passes read the same cell texts.
        Q_ASSERT(out == begin + runStarts[size_t(run) + 1]);
    });
    return text;
}

void RangeText::forEachRun(const std::function<void(QTableWidgetItem *const *cells, ItemTextReader &, int run,
                                                    int firstRow, int endRow)> &work) const
{
    QTableWidgetItem *const *const cells = grid->cells();
    // The grid is only read meanwhile, as the calling thread waits for the others.
    const int runs = int(runRows.size()) - 1;
    const ItemTextReader reader(grid);
    // A reader keeps the last text it fetched in a buffer, so runs sharing one would overwrite
    // each other's views.
    std::vector<ItemTextReader> readers(static_cast<size_t>(runs), reader);
    parallel::forEachIndex(runs, [&](int run, bool) {
        work(cells, readers[size_t(run)], run, runRows[size_t(run)], runRows[size_t(run) + 1]);
    });
}
