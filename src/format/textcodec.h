#ifndef TEXTCODEC_H
#define TEXTCODEC_H

#include "base/progress.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// Strict conversions between file bytes and text. A decoder gives no text at
// all when a single byte sequence is not valid in its encoding; an encoder
// gives no bytes when a single character has no code in its encoding.
// Nothing is ever replaced, dropped or guessed.
namespace textcodec {

// UTF-8 as the Unicode standard defines it: overlong forms, encoded
// surrogates, code points above U+10FFFF and sequences cut short are
// invalid. A byte-order mark is an ordinary character (U+FEFF).
// GBK as published: single bytes 0x00..0x7F, and a lead byte 0x81..0xFE with
// a trail byte 0x40..0xFE (not 0x7F) that the GBK table assigns. The single
// byte 0x80 and the user-defined areas are no characters.
//
// The decoders replace text with the decoded bytes, reusing its room; CR LF
// and lone CR come out as LF. On failure text is left empty.
bool decodeUtf8(const char *bytes, qsizetype size, QString &text);
bool decodeGbk(const char *bytes, qsizetype size, QString &text);

// Whether the bytes decode, without decoding them.
bool isUtf8(const char *bytes, qsizetype size);
bool isGbk(const char *bytes, qsizetype size);

// The character that starts at p, before end, in bytes that are valid; its
// length in bytes, 0 when they are not.
int utf8CharacterAt(const char *p, const char *end, char32_t *character);
int gbkCharacterAt(const char *p, const char *end, char32_t *character);

// The text encoded after what bytes holds already, so that a text saved in
// pieces reuses one buffer, each LF written as lineBreak (at most two
// bytes). A lone surrogate fails in UTF-8, a character outside GBK in GBK;
// on failure bytes is left as it was, and a surrogate pair cut between two
// pieces fails: a piece ends after a whole character.
bool appendUtf8(QStringView text, const QByteArray &lineBreak, QByteArray &bytes, const Progress &progress = {});
bool appendGbk(QStringView text, const QByteArray &lineBreak, QByteArray &bytes, const Progress &progress = {});

} // namespace textcodec

#endif
