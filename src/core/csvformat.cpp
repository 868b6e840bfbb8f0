#include "csvformat.h"

#include "textcodec.h"

#include <algorithm>
#include <vector>

namespace csvformat {

namespace {

// Characters cut between two progress reports.
constexpr qsizetype kCutBlock = qsizetype(1) << 20;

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
    // end drop out whole. Places in it are offsets into the pieces taken as one.
    struct Segment {
        const QChar *begin;
        const QChar *end;
        qint64 offset; // of begin
    };
    std::vector<Segment> segments;
    qint64 pieceStart = 0;
    for (const QString &piece : pieces) {
        const QChar *begin = piece.constData();
        const QChar *end = begin + piece.size();
        if (segments.empty()) {
            while (begin < end && isTrimmedWhitespace(*begin))
                ++begin;
        }
        if (begin < end || !segments.empty())
            segments.push_back({begin, end, pieceStart + (begin - piece.constData())});
        pieceStart += piece.size();
    }
    Q_ASSERT(pieceStart <= std::numeric_limits<quint32>::max());
    while (!segments.empty()) {
        Segment &last = segments.back();
        while (last.end > last.begin && isTrimmedWhitespace(last.end[-1]))
            --last.end;
        if (last.end > last.begin)
            break;
        segments.pop_back();
    }
    if (segments.empty())
        return ParseResult{ParseError::TooFewLines}; // an empty text is one empty line
    qint64 bodySize = 0;
    for (const Segment &segment : segments)
        bodySize += segment.end - segment.begin;

    // Cut at every LF, counting each line's fields to check its width. A
    // single line has no width to refuse, so the line count is checked after
    // the cut. The cut goes block by block, with a progress report after each.
    std::vector<quint32> lineStarts;
    int fields = 1;
    auto endLine = [&] {
        if (lineStarts.size() == 1)
            result.columnCount = fields;
        else if (fields > result.columnCount)
            return ParseError::TooManyFields;
        if (qint64(lineStarts.size()) * result.columnCount > kMaxCells)
            return ParseError::TooManyCells;
        result.fieldCount += fields;
        fields = 1;
        return ParseError::None;
    };
    qint64 cut = 0;
    for (const Segment &segment : segments) {
        lineStarts.push_back(quint32(segment.offset));
        for (const QChar *block = segment.begin; block < segment.end;) {
            const QChar *const blockEnd = segment.end - block > kCutBlock ? block + kCutBlock : segment.end;
            for (const QChar *p = block; p < blockEnd; ++p) {
                if (*p == QLatin1Char('\n')) {
                    if (const ParseError error = endLine(); error != ParseError::None)
                        return ParseResult{error};
                    lineStarts.push_back(quint32(segment.offset + (p + 1 - segment.begin)));
                } else if (*p == QLatin1Char(',')) {
                    ++fields;
                }
            }
            cut += blockEnd - block;
            block = blockEnd;
            if (progress)
                progress(cut, bodySize);
        }
        // Every piece but the last ends with LF: the line begun after it
        // starts in the next piece.
        if (&segment != &segments.back())
            lineStarts.pop_back();
    }
    // The last line ends with the text.
    if (const ParseError error = endLine(); error != ParseError::None)
        return ParseResult{error};
    if (lineStarts.size() <= 1)
        return ParseResult{ParseError::TooFewLines};
    const Segment &last = segments.back();
    result.rows = Rows(pieces, std::move(lineStarts), quint32(last.offset + (last.end - last.begin)));
    return result;
}

Rows::Rows(const QStringList &pieces, std::vector<quint32> lineStarts, quint32 bodyEnd)
{
    auto data = std::make_shared<Data>();
    data->pieces = pieces;
    quint32 start = 0;
    for (const QString &piece : pieces) {
        data->pieceStarts.push_back(start);
        start += quint32(piece.size());
    }
    data->lineStarts = std::move(lineStarts);
    data->bodyEnd = bodyEnd;
    data_ = std::move(data);
}

std::pair<const QChar *, const QChar *> Rows::at(quint32 offset) const
{
    const std::vector<quint32> &starts = data_->pieceStarts;
    const size_t piece = size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    const QString &text = data_->pieces[int(piece)];
    const quint32 end = std::min(data_->bodyEnd, starts[piece] + quint32(text.size()));
    const QChar *base = text.constData() - starts[piece];
    return {base + offset, base + end};
}

QStringView Rows::line(int row) const
{
    const auto [begin, runEnd] = at(lineStart(row));
    if (row + 1 == size())
        return QStringView(begin, runEnd);
    // The next line starts after this one's LF, in the same piece or at the next one's start.
    return QStringView(begin, lineStart(row + 1) - lineStart(row) - 1);
}

QVector<QStringView> Rows::fields(int row) const
{
    QVector<QStringView> fields;
    forEachField(line(row), [&fields](QStringView field) { fields.append(field); });
    return fields;
}

QStringView Rows::fieldAt(quint32 offset) const
{
    const auto [begin, runEnd] = at(offset);
    const QChar *end = begin;
    while (end != runEnd && *end != QLatin1Char(',') && *end != QLatin1Char('\n'))
        ++end;
    return QStringView(begin, end);
}

bool operator==(const Rows &a, const Rows &b)
{
    if (a.size() != b.size())
        return false;
    for (int row = 0; row < a.size(); ++row) {
        if (a.line(row) != b.line(row))
            return false;
    }
    return true;
}

TextBuilder::TextBuilder(qsizetype length)
{
    text_.reserve(int(length));
}

void TextBuilder::startRow()
{
    if (!firstRow_)
        text_ += QLatin1Char('\n');
    firstRow_ = false;
    firstField_ = true;
}

void TextBuilder::appendField(QStringView field)
{
    if (!firstField_)
        text_ += QLatin1Char(',');
    firstField_ = false;
    text_ += field;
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
