#ifndef TEXTCODEC_H
#define TEXTCODEC_H

#include <QByteArray>
#include <QString>
#include <QStringView>

// Strict conversions between file bytes and text: one invalid sequence or
// unencodable character fails the whole call; nothing is replaced or guessed.
namespace textcodec {

// UTF-8 as Unicode defines it, a BOM being a plain U+FEFF; GBK as the GBK table
// assigns it, 0x80 and the user-defined areas being no characters. Replaces text,
// reusing its room, CR LF and lone CR becoming LF; on failure text is left empty.
bool decodeUtf8(const char *bytes, qsizetype size, QString &text);
bool decodeGbk(const char *bytes, qsizetype size, QString &text);

// Whether the bytes decode, without decoding them.
bool isUtf8(const char *bytes, qsizetype size);
bool isGbk(const char *bytes, qsizetype size);

// The length in bytes of the valid character at p (before end), else 0.
int utf8CharacterAt(const char *p, const char *end, char32_t *character);
int gbkCharacterAt(const char *p, const char *end, char32_t *character);

// Appends the text encoded, each LF as lineBreak (at most two bytes). A lone
// surrogate fails, a pair cut between two calls too; on failure bytes is as it was.
bool appendUtf8(QStringView text, const QByteArray &lineBreak, QByteArray &bytes);
bool appendGbk(QStringView text, const QByteArray &lineBreak, QByteArray &bytes);

} // namespace textcodec

#endif
