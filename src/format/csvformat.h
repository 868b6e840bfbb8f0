#ifndef CSVFORMAT_H
#define CSVFORMAT_H

#include "base/progress.h"
#include "base/qtlimits.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The one dialect: a row per line, fields cut at every comma, no quoting. The
// header line sets the column count; later lines may have fewer fields, not
// more. Rows stay in the file's bytes; a field is decoded when its text is wanted.
namespace csvformat {

enum class Encoding { Utf8, Gbk };

// A file's bytes in pieces, each but the last ending just after a line end.
using FileBytes = std::vector<QByteArray>;

// A piece's size as a file is read; a long line makes its piece larger.
constexpr qsizetype kPieceBytes = qsizetype(64) << 20;
// The longest line, so that any of its fields decodes into one QString.
constexpr qsizetype kMaxLineBytes = qsizetype(qtlimits::kMaxStringUnits);

// Cuts a file's blocks, as they are read, into FileBytes after an LF or a CR not
// followed by LF.
class PieceCutter
{
public:
    // expectedSize (0 when unknown) keeps the last piece no larger than needed.
    explicit PieceCutter(qint64 expectedSize, qsizetype pieceBytes = kPieceBytes);

    // Where the next bytes read go, and how many fit there (at least one).
    char *room(qsizetype *size);
    // False when a line exceeds kMaxLineBytes.
    bool add(qsizetype got);
    // False when a line is too long.
    bool finish(FileBytes *pieces);

private:
    bool cutPiece();
    bool firstLineFits(qsizetype end) const;
    void keepPiece(qsizetype size);

    const qsizetype pieceBytes;
    const bool sizeKnown;
    qint64 expected;
    QByteArray current;
    qsizetype filled = 0;
    FileBytes done;
};

// Trimmed from both ends of a file's text: QChar::isSpace's set in Qt 5.15 and
// U+001C..U+001F, spelled out lest another Qt change it; not U+FEFF.
bool isTrimmedWhitespace(char32_t c);

enum class ParseError { None, NotText, TooFewLines, TooManyFields, TooManyCells, Refused };

template<typename FieldFound> void forEachField(std::string_view line, FieldFound &&fieldFound)
{
    const char *fieldBegin = line.data();
    const char *const end = line.data() + line.size();
    for (const char *p = fieldBegin; p != end; ++p) {
        if (*p == ',') {
            fieldFound(std::string_view(fieldBegin, size_t(p - fieldBegin)));
            fieldBegin = p + 1;
        }
    }
    fieldFound(std::string_view(fieldBegin, size_t(end - fieldBegin)));
}

struct ParseResult;
// Whether to make rows of that shape, fields being those all rows hold.
using ShapeAccepted = std::function<bool(qint64 rows, int columns, qint64 fields)>;

// The rows of a parsed file, header first: the file's bytes and where each line
// starts, shared by copies.
class Rows
{
public:
    Rows() = default;

    int size() const { return data_ ? int(data_->lineStarts.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    void clear() { data_.reset(); }
    int columnCount() const { return data_ ? data_->columnCount : 0; }
    Encoding encoding() const { return data_ ? data_->encoding : Encoding::Utf8; }

    // The bytes of the row's line, without its line end.
    std::string_view line(int row) const;
    // Replaces text with the text of bytes from these rows.
    void decode(std::string_view bytes, QString &text) const;

private:
    friend ParseResult parse(FileBytes pieces, const Progress &progress, qint64 maxCells, const ShapeAccepted &accept);
    struct Data {
        FileBytes pieces;
        std::vector<qint64> pieceStarts; // the offset of each piece's first byte
        std::vector<qint64> lineStarts;  // offsets in the pieces taken as one
        qint64 bodyEnd = 0;
        Encoding encoding = Encoding::Utf8;
        int columnCount = 0;
    };
    std::shared_ptr<const Data> data_;
};

// The fields of rows, by row and column: reading a row's fields in order costs
// one pass over its line, in any order at most a pass and kMarkEvery fields each.
class FieldReader
{
public:
    explicit FieldReader(Rows rows = Rows());

    const Rows &rows() const { return rows_; }
    // The row must hold that many fields.
    std::string_view field(int row, int column);
    // Its text, valid until the next call.
    QStringView text(int row, int column);
    // The text of field number row * columnCount() + column.
    QStringView cellText(quint32 cell)
    {
        const quint32 columns = quint32(rows_.columnCount());
        return text(int(cell / columns), int(cell % columns));
    }

private:
    static constexpr int kMarkEvery = 64;

    Rows rows_;
    int row_ = -1;
    std::string_view line_;
    std::vector<qsizetype> marks_; // where field kMarkEvery * i of the row starts in line_
    int lastColumn_ = -1;
    qsizetype lastEnd_ = 0; // where the field of lastColumn_ ends in line_
    QString text_;
};

struct ParseResult {
    ParseError error = ParseError::None;
    Rows rows; // header first; empty unless error is None
    int columnCount = 0;
    qint64 fieldCount = 0; // the fields all rows hold
};

// Takes the bytes as strict UTF-8, else strict GBK (else NotText), trims them,
// cuts lines and fields, checks the line count, the widths and rows x columns
// against maxCells, then asks accept (Refused on no). Pieces are worked on side
// by side; progress comes from the calling thread.
constexpr qint64 kNoCellLimit = qint64(1) << 62;
ParseResult parse(FileBytes pieces, const Progress &progress = {}, qint64 maxCells = kNoCellLimit,
                  const ShapeAccepted &accept = {});

// Builds a file's text a field at a time: fields joined with ",", rows with LF,
// nothing after the last.
class TextBuilder
{
public:
    explicit TextBuilder(qsizetype length = 0);

    void startRow();
    void appendField(QStringView field);

    QStringView text() const { return text_; }
    // Drops the text built so far, keeping its room and the place in the rows.
    void dropText() { text_.resize(0); }

private:
    QString text_;
    bool firstRow_ = true;
    bool firstField_ = true;
};

} // namespace csvformat

#endif
