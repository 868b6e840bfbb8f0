#include "csvformat.h"

#include "textcodec.h"

#include <algorithm>
#include <vector>

namespace csvformat {

namespace {

// Characters cut, and fields built or joined, between two progress reports.
constexpr qsizetype kCutBlock = qsizetype(1) << 20;
constexpr qint64 kFieldsPerReport = 4096;

// Whether a piece may end just before byte `end`: after an LF, or after a CR
// that no LF follows.
bool endsLine(const QByteArray &bytes, qsizetype end)
{
    const char last = bytes[int(end - 1)];
    return last == '\n' || (last == '\r' && (end == bytes.size() || bytes[int(end)] != '\n'));
}

// Where each piece ends; empty when a line is longer than kMaxPieceBytes.
QVector<qsizetype> pieceEnds(const QByteArray &bytes, qsizetype pieceBytes)
{
    QVector<qsizetype> ends;
    const qsizetype size = bytes.size();
    qsizetype begin = 0;
    while (begin < size) {
        qsizetype end = std::min(size, begin + pieceBytes);
        if (end < size) {
            // The last line end within the piece, else the first after it.
            qsizetype cut = end;
            while (cut > begin && !endsLine(bytes, cut))
                --cut;
            if (cut == begin) {
                cut = end + 1;
                while (cut < size && !endsLine(bytes, cut))
                    ++cut;
            }
            end = cut;
        }
        if (end - begin > kMaxPieceBytes)
            return {};
        ends.append(end);
        begin = end;
    }
    return ends;
}

} // namespace

DecodedText decode(const QByteArray &bytes, qsizetype pieceBytes, const Progress &progress)
{
    DecodedText result;
    const QVector<qsizetype> ends = pieceEnds(bytes, pieceBytes);
    if (ends.isEmpty() && !bytes.isEmpty()) {
        result.error = DecodeError::LineTooLong;
        return result;
    }
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Gbk}) {
        const auto decodePiece = encoding == Encoding::Utf8 ? textcodec::decodeUtf8 : textcodec::decodeGbk;
        result.encoding = encoding;
        result.pieces.clear();
        qsizetype begin = 0;
        for (const qsizetype end : ends) {
            Progress pieceProgress;
            if (progress) {
                pieceProgress = [&progress, begin, &bytes](qint64 done, qint64) { progress(begin + done, bytes.size()); };
                progress(begin, bytes.size());
            }
            std::optional<QString> text =
                decodePiece(QByteArray::fromRawData(bytes.constData() + begin, int(end - begin)), pieceProgress);
            if (!text)
                break;
            result.pieces.append(std::move(*text));
            begin = end;
        }
        if (begin == bytes.size()) {
            if (result.pieces.isEmpty())
                result.pieces.append(QString());
            return result;
        }
    }
    result.pieces.clear();
    result.error = DecodeError::NotText;
    return result;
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

ParseResult parse(const QStringList &pieces, const Progress &progress)
{
    ParseResult result;

    // The trimmed text runs from the first character that is not whitespace,
    // in whichever piece, to the last one; whitespace-only pieces at either
    // end drop out whole.
    struct Segment {
        const QChar *begin;
        const QChar *end;
    };
    std::vector<Segment> segments;
    for (const QString &piece : pieces) {
        const QChar *begin = piece.constData();
        const QChar *end = begin + piece.size();
        if (segments.empty()) {
            while (begin < end && isTrimmedWhitespace(*begin))
                ++begin;
            if (begin == end)
                continue;
        }
        segments.push_back({begin, end});
    }
    while (!segments.empty()) {
        Segment &last = segments.back();
        while (last.end > last.begin && isTrimmedWhitespace(last.end[-1]))
            --last.end;
        if (last.end > last.begin)
            break;
        segments.pop_back();
    }
    if (segments.empty())
        segments.push_back({nullptr, nullptr}); // an empty text is one empty line
    qint64 bodySize = 0;
    for (const Segment &segment : segments)
        bodySize += segment.end - segment.begin;

    // Cut at every LF and check every width before building any field text,
    // so that a refused file costs no allocation per field. A single line
    // has no width to refuse, so the line count is checked after the cut.
    // The cut goes block by block, with a progress report after each, and
    // is the first half of the progress; building the fields is the second.
    struct Line {
        const QChar *begin;
        const QChar *end;
        int fields;
    };
    std::vector<Line> lines;
    int fields = 1;
    const QChar *lineBegin = nullptr;
    auto endLine = [&](const QChar *end) {
        if (lines.empty())
            result.columnCount = fields;
        else if (fields > result.columnCount)
            return ParseError::TooManyFields;
        if (qint64(lines.size() + 1) * result.columnCount > kMaxCells)
            return ParseError::TooManyCells;
        lines.push_back({lineBegin, end, fields});
        result.fieldCount += fields;
        return ParseError::None;
    };
    qint64 cut = 0;
    for (const Segment &segment : segments) {
        lineBegin = segment.begin;
        for (const QChar *block = segment.begin; block < segment.end;) {
            const QChar *const blockEnd = segment.end - block > kCutBlock ? block + kCutBlock : segment.end;
            for (const QChar *p = block; p < blockEnd; ++p) {
                if (*p == QLatin1Char('\n')) {
                    if (const ParseError error = endLine(p); error != ParseError::None)
                        return ParseResult{error};
                    lineBegin = p + 1;
                    fields = 1;
                } else if (*p == QLatin1Char(',')) {
                    ++fields;
                }
            }
            cut += blockEnd - block;
            block = blockEnd;
            if (progress)
                progress(cut, 2 * bodySize);
        }
        if (&segment != &segments.back()) {
            Q_ASSERT(lineBegin == segment.end); // a line never spans two pieces
            continue;
        }
        // The last line ends with the text.
        if (const ParseError error = endLine(segment.end); error != ParseError::None)
            return ParseResult{error};
    }
    if (lines.size() <= 1) {
        return ParseResult{ParseError::TooFewLines};
    }

    // Equal short fields share one string: exports repeat names, places,
    // codes and flags, and every distinct string costs an allocation. A
    // direct-mapped cache of recent fields finds most repeats for the price
    // of a hash and a comparison, and needs no allocation of its own.
    constexpr int kSharedMaxLength = 24;
    quint32 cacheSlots = 64; // a power of two, about one slot for every two characters
    while (cacheSlots < (1u << 16) && cacheSlots < bodySize / 2)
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
    qint64 built = 0;
    for (const Line &line : lines) {
        QStringList row;
        row.reserve(line.fields);
        const QChar *fieldBegin = line.begin;
        for (const QChar *p = line.begin;; ++p) {
            if (p == line.end || *p == QLatin1Char(',')) {
                row.append(fieldText(fieldBegin, p));
                if (++built % kFieldsPerReport == 0 && progress)
                    progress(bodySize + bodySize * built / result.fieldCount, 2 * bodySize);
                if (p == line.end)
                    break;
                fieldBegin = p + 1;
            }
        }
        result.rows.append(std::move(row));
    }
    return result;
}

QString serialise(const QVector<QStringList> &rows, const Progress &progress)
{
    qsizetype length = rows.isEmpty() ? 0 : rows.size() - 1;
    for (const QStringList &row : rows) {
        for (const QString &field : row)
            length += field.size() + 1;
    }
    QString text;
    text.reserve(int(length));
    qint64 joined = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        const QStringList &row = rows[i];
        joined += row.size();
        if (joined >= kFieldsPerReport) {
            joined = 0;
            if (progress)
                progress(i, rows.size());
        }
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
