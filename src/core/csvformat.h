#ifndef CSVFORMAT_H
#define CSVFORMAT_H

#include "progress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <limits>

// The one dialect the editor reads and writes: one row per line, fields cut at
// every comma, no quoting or escaping. The first line is the header and sets
// the column count; later lines may have fewer fields but not more.
namespace csvformat {

using Rows = QList<QStringList>;

enum class Encoding { Utf8, Gbk };

// Qt 5's QString holds fewer than 2^30 units, so a large file is decoded in
// pieces of about kPieceBytes, each cut just after a line break. A piece
// grows past that to reach the end of its line, up to kMaxPieceBytes: a
// byte gives at most one unit, so one QString holds that much.
constexpr qsizetype kPieceBytes = qsizetype(256) << 20;
constexpr qsizetype kMaxPieceBytes = (qsizetype(1) << 30) - 64;

enum class DecodeError { None, NotText, LineTooLong };

struct DecodedText {
    DecodeError error = DecodeError::None;
    Encoding encoding = Encoding::Utf8;
    QStringList pieces; // empty unless error is None; all but the last end with LF
};

// Reads the bytes as strict UTF-8, else as strict GBK; NotText when neither
// fits, LineTooLong when a line is longer than kMaxPieceBytes. The bytes are
// cut after LF or CR bytes, which never occur inside a UTF-8 or GBK
// character, and never between the CR and LF of one line break, so the
// pieces joined are the text that decoding all bytes at once would give.
// The whole file is UTF-8 only when every piece is.
DecodedText decode(const QByteArray &bytes, qsizetype pieceBytes = kPieceBytes, const Progress &progress = {});

// The whitespace stripped from both ends of a file's text before it is cut
// into lines. Not QChar::isSpace: U+FEFF is not whitespace here, and the
// set is fixed rather than whatever the Unicode tables say.
bool isTrimmedWhitespace(QChar c);
QStringView trimmed(QStringView text);

enum class ParseError { None, TooFewLines, TooManyFields, TooManyCells };

// The grid keeps one pointer per cell, rows times columns, in one QVector,
// which holds fewer than 2^31 bytes. The rows' list and each row's list of
// fields hold no more entries than that.
constexpr qint64 kMaxCells = (qint64(std::numeric_limits<int>::max()) - 64) / qint64(sizeof(void *));

struct ParseResult {
    ParseError error = ParseError::None;
    Rows rows;            // header first; empty unless error is None
    int columnCount = 0;  // the header's field count
    qint64 fieldCount = 0; // the fields of all rows: the cells that get an item
};

// Trims the text (the pieces joined) of whitespace at both ends, cuts it at
// every LF into lines and each line at every comma into fields, and checks
// the line count, the widths and that rows times columns stay within
// kMaxCells. Every piece but the last ends with LF, so that no line spans
// two pieces.
ParseResult parse(const QStringList &pieces, const Progress &progress = {});

// Joins each row's fields with "," and the rows with LF; nothing follows the
// last row.
QString serialise(const QVector<QStringList> &rows, const Progress &progress = {});

// Rows are separated like this in a saved file.
QByteArray platformLineBreak();

} // namespace csvformat

#endif
