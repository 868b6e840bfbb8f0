#ifndef TEXTCODEC_H
#define TEXTCODEC_H

#include "base/progress.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Strict conversions between file bytes and text: one invalid sequence or
// unencodable character fails the whole call; nothing is replaced or guessed.
namespace textcodec {

// UTF-8 as Unicode defines it: overlong forms, encoded surrogates, code points
// above U+10FFFF and cut sequences are invalid; a BOM is a plain U+FEFF.
// GBK as published: bytes 0x00..0x7F, and a lead 0x81..0xFE with a trail
// 0x40..0xFE (not 0x7F) that the GBK table assigns; 0x80 and the user-defined
// areas are no characters. The decoders replace text, reusing its room, with
// CR LF and lone CR as LF; on failure text is left empty.
bool decodeUtf8(const char *bytes, qsizetype size, QString &text);
bool decodeGbk(const char *bytes, qsizetype size, QString &text);

// Whether the bytes decode, without decoding them.
bool isUtf8(const char *bytes, qsizetype size);
bool isGbk(const char *bytes, qsizetype size);

// The length in bytes of the valid character at p (before end), else 0.
int utf8CharacterAt(const char *p, const char *end, char32_t *character);
int gbkCharacterAt(const char *p, const char *end, char32_t *character);

// Appends the text, encoded, to bytes (one buffer for a text in pieces), each
// LF as lineBreak (at most two bytes). A lone surrogate fails in UTF-8, a
// character outside GBK in GBK, and so does a pair cut between two pieces; on
// failure bytes is left as it was.
bool appendUtf8(QStringView text, const QByteArray &lineBreak, QByteArray &bytes, const Progress &progress = {});
bool appendGbk(QStringView text, const QByteArray &lineBreak, QByteArray &bytes, const Progress &progress = {});

} // namespace textcodec

#endif
