/*
 * Wraps the program's text codec and CSV rows in functions that return plain Qt values, which
 * tests can compare directly.
 */
#include "support/formattext.h"

#include "format/textcodec.h"

namespace formattext {

std::optional<QByteArray> encodeUtf8(QStringView text, const QByteArray &lineBreak)
{
    QByteArray bytes;
    // Bytes appended before a failure go away with the local buffer, so the caller gets the whole
    // text or nothing.
    if (!textcodec::appendUtf8(text, lineBreak, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> encodeGbk(QStringView text, const QByteArray &lineBreak)
{
    QByteArray bytes;
    if (!textcodec::appendGbk(text, lineBreak, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QString text;
    if (!textcodec::decodeUtf8(bytes.constData(), bytes.size(), text))
        return std::nullopt;
    return text;
}

std::optional<QString> decodeGbk(const QByteArray &bytes)
{
    QString text;
    if (!textcodec::decodeGbk(bytes.constData(), bytes.size(), text))
        return std::nullopt;
    return text;
}

csvformat::ParseResult parseText(const QString &text)
{
    return csvformat::parse({text.toUtf8()});
}

// The result points into the caller's characters, which must outlive it. For " a " begin stops at
// 1 and end at 2, leaving one character; if all is whitespace, begin reaches end and the view is
// empty.
QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && csvformat::isTrimmedWhitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && csvformat::isTrimmedWhitespace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool sameText(const csvformat::Rows &a, const csvformat::Rows &b)
{
    // Equal counts keep the row index valid for b as well.
    if (a.size() != b.size())
        return false;
    QString textA, textB;
    for (int row = 0; row < a.size(); ++row) {
        // Each side decodes through its own Rows, and lines are compared whole, not field by
        // field.
        a.decode(a.line(row), textA);
        b.decode(b.line(row), textB);
        if (textA != textB)
            return false;
    }
    return true;
}

QStringList fields(const csvformat::Rows &rows, int row)
{
    QStringList fields;
    QString text;
    csvformat::forEachField(rows.line(row), [&](std::string_view field) {
        rows.decode(field, text);
        // The list keeps its own QString, so decoding the next field into the reused buffer leaves
        // earlier entries unchanged.
        fields.append(text);
    });
    return fields;
}

} // namespace formattext
