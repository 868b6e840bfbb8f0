#ifndef CSVFORMAT_H
#define CSVFORMAT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <optional>

// The one dialect the editor reads and writes: one row per line, fields cut at
// every comma, no quoting or escaping. The first line is the header and sets
// the column count; later lines may have fewer fields but not more.
namespace csvformat {

using Rows = QList<QStringList>;

enum class Encoding { Utf8, Gbk };

struct DecodedText {
    QString text;
    Encoding encoding;
};

// Reads the bytes as strict UTF-8, else as strict GBK; nothing when neither fits.
std::optional<DecodedText> decode(const QByteArray &bytes);

// The whitespace stripped from both ends of a file's text before it is cut
// into lines. Not QChar::isSpace: U+FEFF is not whitespace here, and the
// set is fixed rather than whatever the Unicode tables say.
bool isTrimmedWhitespace(QChar c);
QStringView trimmed(QStringView text);

enum class ParseError { None, TooFewLines, TooManyFields };

struct ParseResult {
    ParseError error = ParseError::None;
    Rows rows;           // header first; empty unless error is None
    int columnCount = 0; // the header's field count
};

// Trims the text, cuts it at every LF into lines and each line at every
// comma into fields, and checks the line count and the widths.
ParseResult parse(const QString &text);

// Joins each row's fields with "," and the rows with LF; nothing follows the
// last row.
QString serialise(const QVector<QStringList> &rows);

// Rows are separated like this in a saved file.
QByteArray platformLineBreak();

} // namespace csvformat

#endif
