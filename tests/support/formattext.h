#ifndef FORMATTEXT_H
#define FORMATTEXT_H

#include "format/csvformat.h"

#include <QByteArray>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <optional>

// A whole text at a time, as the tests and the fuzz target want it, over the
// piece-wise functions the program uses.
namespace formattext {

// The text encoded whole, each LF written as lineBreak; nothing when
// textcodec::appendUtf8 or appendGbk refuses it.
std::optional<QByteArray> encodeUtf8(QStringView text, const QByteArray &lineBreak);
std::optional<QByteArray> encodeGbk(QStringView text, const QByteArray &lineBreak);

// The bytes decoded whole; nothing when textcodec::decodeUtf8 or decodeGbk
// refuses them.
std::optional<QString> decodeUtf8(const QByteArray &bytes);
std::optional<QString> decodeGbk(const QByteArray &bytes);

// The text as the UTF-8 bytes of a file, parsed.
csvformat::ParseResult parseText(const QString &text);

// The text with csvformat::isTrimmedWhitespace stripped from both ends, as
// csvformat::parse strips a file's text before it cuts it into lines.
QStringView trimmed(QStringView text);

// Whether every row of the two has the same text.
bool sameText(const csvformat::Rows &a, const csvformat::Rows &b);

// A row's fields, cut at every comma as csvformat::forEachField cuts them,
// decoded.
QStringList fields(const csvformat::Rows &rows, int row);

} // namespace formattext

#endif
