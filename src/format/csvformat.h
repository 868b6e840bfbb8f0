#ifndef CSVFORMAT_H
#define CSVFORMAT_H

#include "format/progress.h"
#include "format/qtlimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

// The one dialect the editor reads and writes: one row per line, fields cut at
// every comma, no quoting or escaping. The first line is the header and sets
// the column count; later lines may have fewer fields but not more.
namespace csvformat {

enum class Encoding { Utf8, Gbk };

// A QString holds too few units for a large file's text, so a file is
// decoded in pieces of about kPieceBytes, each cut just after a line
// break. A piece grows past that to reach the end of its line, up to
// kMaxPieceBytes: a byte gives at most one unit, so one QString holds that
// much.
constexpr qsizetype kPieceBytes = qsizetype(256) << 20;
constexpr qsizetype kMaxPieceBytes = qsizetype(qtlimits::kMaxStringUnits);

enum class DecodeError { None, NotText, LineTooLong };

struct DecodedText {
    DecodeError error = DecodeError::None;
    Encoding encoding = Encoding::Utf8;
    QStringList pieces; // empty unless error is None; all but the last end with LF
};

// Strict UTF-8, else strict GBK, the same for the whole file. The bytes are
// cut after an LF or a lone CR, bytes that never occur inside a UTF-8 or GBK
// character, so the pieces joined are the text that decoding all bytes at
// once would give. From 4 MB on there is a piece a core at least, decoded
// side by side; progress is reported from the calling thread.
DecodedText decode(const QByteArray &bytes, qsizetype pieceBytes = kPieceBytes, const Progress &progress = {});

// The whitespace stripped from both ends of a file's text before it is cut
// into lines: QChar::isSpace's set in Qt 5.15 and U+001C..U+001F, fixed here
// rather than left to the Unicode tables of the Qt in use. U+FEFF is not in it.
bool isTrimmedWhitespace(QChar c);

enum class ParseError { None, TooFewLines, TooManyFields, TooManyCells };

template <typename FieldFound>
void forEachField(QStringView line, FieldFound &&fieldFound)
{
    const QChar *fieldBegin = line.begin();
    for (const QChar *p = fieldBegin; p != line.end(); ++p) {
        if (*p == QLatin1Char(',')) {
            fieldFound(QStringView(fieldBegin, p));
            fieldBegin = p + 1;
        }
    }
    fieldFound(QStringView(fieldBegin, line.end()));
}

// The rows of a parsed file, header first, each the text of its line. They
// are kept as places in the decoded text, which they share, so that a
// loaded table costs no string of its own per field and copies are cheap. A
// place is an offset into the pieces of text taken as one; the text of a
// file that fits in one QByteArray (fileio::kMaxReadSize) has fewer than
// 2^31 characters, so an offset takes 32 bits.
class Rows
{
public:
    Rows() = default;
    // The lines start at the given offsets; the last ends at bodyEnd.
    Rows(const QStringList &pieces, std::vector<quint32> lineStarts, quint32 bodyEnd);

    int size() const { return data_ ? int(data_->lineStarts.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    void clear() { data_.reset(); }

    QStringView line(int row) const;
    quint32 lineStart(int row) const { return data_->lineStarts[size_t(row)]; }
    // The field that starts at the offset: up to the next comma or line end.
    QStringView fieldAt(quint32 offset) const;
    // The characters of all rows, with the commas and line breaks between.
    qsizetype textLength() const { return data_ ? qsizetype(data_->bodyEnd - data_->lineStarts.front()) : 0; }

    // Equal when every row has the same text.
    friend bool operator==(const Rows &a, const Rows &b);
    friend bool operator!=(const Rows &a, const Rows &b) { return !(a == b); }

private:
    // The character at the offset, and the end of the body's run of text
    // that it is in (its piece's, or the body's in the last piece).
    std::pair<const QChar *, const QChar *> at(quint32 offset) const;

    struct Data {
        QStringList pieces;
        std::vector<quint32> pieceStarts; // the offset of each piece's first character
        std::vector<quint32> lineStarts;
        quint32 bodyEnd = 0;
    };
    std::shared_ptr<const Data> data_;
};

struct ParseResult {
    ParseError error = ParseError::None;
    Rows rows;            // header first; empty unless error is None
    int columnCount = 0;  // the header's field count
    qint64 fieldCount = 0; // the fields of all rows: the cells that get an item
};

// Trims the pieces joined (isTrimmedWhitespace), cuts them into lines and
// fields, and checks the line count, the widths and that rows times columns
// stay within maxCells. Every piece but the last must end with LF, so that
// no line spans two pieces; the pieces are cut side by side. The rows point
// into the pieces.
constexpr qint64 kNoCellLimit = qint64(1) << 62;
ParseResult parse(const QStringList &pieces, const Progress &progress = {}, qint64 maxCells = kNoCellLimit);

// Builds the text of a file a field at a time: each row's fields joined
// with ",", the rows with LF, nothing after the last row. A long text is
// taken in pieces: dropping the text built so far keeps the place in it.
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
