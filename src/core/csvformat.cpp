#include "csvformat.h"

#include "textcodec.h"

namespace csvformat {

std::optional<DecodedText> decode(const QByteArray &bytes)
{
    if (auto text = textcodec::decodeUtf8(bytes))
        return DecodedText{std::move(*text), Encoding::Utf8};
    if (auto text = textcodec::decodeGbk(bytes))
        return DecodedText{std::move(*text), Encoding::Gbk};
    return std::nullopt;
}

bool isTrimmedWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20)
        return (u >= 0x09 && u <= 0x0D) || u >= 0x1C;
    switch (u) {
    case 0x0085: case 0x00A0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedWhitespace(text[begin]))
        ++begin;
    while (end > begin && isTrimmedWhitespace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

ParseResult parse(const QString &text)
{
    ParseResult result;
    const QStringView body = trimmed(text);
    // Splitting at LF; an empty text is one empty line.
    const QList<QStringView> lines = body.split(QLatin1Char('\n'));
    if (lines.size() <= 1) {
        result.error = ParseError::TooFewLines;
        return result;
    }

    // Check every width before building any field text, so that a refused
    // file costs no allocations per field.
    result.columnCount = int(lines.first().count(QLatin1Char(',')) + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].count(QLatin1Char(',')) + 1 > result.columnCount) {
            result.error = ParseError::TooManyFields;
            result.columnCount = 0;
            return result;
        }
    }

    result.rows.reserve(int(lines.size()));
    for (const QStringView line : lines) {
        QStringList fields;
        fields.reserve(int(line.count(QLatin1Char(',')) + 1));
        for (const QStringView field : line.split(QLatin1Char(',')))
            fields.append(field.toString());
        result.rows.append(std::move(fields));
    }
    return result;
}

QString serialise(const QVector<QStringList> &rows)
{
    qsizetype length = rows.isEmpty() ? 0 : rows.size() - 1;
    for (const QStringList &row : rows) {
        for (const QString &field : row)
            length += field.size() + 1;
    }
    QString text;
    text.reserve(int(length));
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        const QStringList &row = rows[i];
        for (int j = 0; j < row.size(); ++j) {
            if (j > 0)
                text += QLatin1Char(',');
            text += row[j];
        }
    }
    return text;
}

QByteArray platformLineBreak()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

} // namespace csvformat
