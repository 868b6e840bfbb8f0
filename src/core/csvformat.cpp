#include "csvformat.h"

#include "textcodec.h"

#include <vector>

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
    const QChar *const begin = body.data();
    const QChar *const end = begin + body.size();

    // Cut at every LF (an empty text is one empty line) and check every width
    // before building any field text, so that a refused file costs no
    // allocation per field. A single line has no width to refuse, so the
    // line count is checked after the cut.
    struct Line {
        const QChar *begin;
        const QChar *end;
        int fields;
    };
    std::vector<Line> lines;
    int fields = 1;
    const QChar *lineBegin = begin;
    for (const QChar *p = begin;; ++p) {
        if (p == end || *p == QLatin1Char('\n')) {
            if (lines.empty())
                result.columnCount = fields;
            else if (fields > result.columnCount) {
                result.error = ParseError::TooManyFields;
                result.columnCount = 0;
                return result;
            }
            lines.push_back({lineBegin, p, fields});
            if (p == end)
                break;
            lineBegin = p + 1;
            fields = 1;
        } else if (*p == QLatin1Char(',')) {
            ++fields;
        }
    }
    if (lines.size() <= 1) {
        result.error = ParseError::TooFewLines;
        result.columnCount = 0;
        return result;
    }

    // Equal short fields share one string: exports repeat names, places,
    // codes and flags, and every distinct string costs an allocation. A
    // direct-mapped cache of recent fields finds most repeats for the price
    // of a hash and a comparison, and needs no allocation of its own.
    constexpr int kSharedMaxLength = 24;
    quint32 cacheSlots = 64; // a power of two, about one slot for every two characters
    while (cacheSlots < (1u << 16) && cacheSlots < quint32(body.size() / 2))
        cacheSlots *= 2;
    std::vector<QString> recent(cacheSlots);
    auto fieldText = [&recent, cacheSlots](const QChar *begin, const QChar *end) {
        const QStringView field(begin, end - begin);
        if (field.size() > kSharedMaxLength)
            return field.toString();
        quint32 hash = 2166136261u;
        for (const QChar c : field)
            hash = (hash ^ c.unicode()) * 16777619u;
        QString &slot = recent[(hash ^ (hash >> 16)) & (cacheSlots - 1)];
        if (slot.size() != field.size() || QStringView(slot) != field)
            slot = field.toString();
        return slot;
    };

    result.rows.reserve(int(lines.size()));
    for (const Line &line : lines) {
        QStringList row;
        row.reserve(line.fields);
        const QChar *fieldBegin = line.begin;
        for (const QChar *p = line.begin;; ++p) {
            if (p == line.end || *p == QLatin1Char(',')) {
                row.append(fieldText(fieldBegin, p));
                if (p == line.end)
                    break;
                fieldBegin = p + 1;
            }
        }
        result.rows.append(std::move(row));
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
