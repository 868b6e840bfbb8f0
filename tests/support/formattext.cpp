#include "support/formattext.h"

#include "format/textcodec.h"

namespace formattext {

std::optional<QByteArray> encodeUtf8(QStringView text, const QByteArray &lineBreak)
{
    QByteArray bytes;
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

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && csvformat::isTrimmedWhitespace(text[begin]))
        ++begin;
    while (end > begin && csvformat::isTrimmedWhitespace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QVector<QStringView> fields(const csvformat::Rows &rows, int row)
{
    QVector<QStringView> fields;
    csvformat::forEachField(rows.line(row), [&fields](QStringView field) { fields.append(field); });
    return fields;
}

} // namespace formattext
