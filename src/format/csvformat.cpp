#include "format/csvformat.h"

#include "format/parallel.h"
#include "format/textcodec.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace csvformat {

namespace {

// From this size on a file is decoded and split on every core.
constexpr qsizetype kSplitForCoresBytes = qsizetype(4) << 20;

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
    if (bytes.size() >= kSplitForCoresBytes)
        pieceBytes = std::min(pieceBytes, qsizetype(bytes.size() + parallel::threadCount() - 1) / parallel::threadCount());
    const QVector<qsizetype> ends = pieceEnds(bytes, pieceBytes);
    if (ends.isEmpty() && !bytes.isEmpty()) {
        result.error = DecodeError::LineTooLong;
        return result;
    }
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Gbk}) {
        const auto decodePiece = encoding == Encoding::Utf8 ? textcodec::decodeUtf8 : textcodec::decodeGbk;
        std::vector<std::optional<QString>> texts(size_t(ends.size()));
        std::atomic<bool> failed{false};
        parallel::forEachIndex(ends.size(), [&](int piece, bool onCallingThread) {
            if (failed)
                return;
            const qsizetype begin = piece == 0 ? 0 : ends[piece - 1];
            Progress pieceProgress;
            if (progress && onCallingThread) {
                pieceProgress = [&progress, begin, &bytes](qint64 done, qint64) { progress(begin + done, bytes.size()); };
                progress(begin, bytes.size());
            }
            texts[size_t(piece)] =
                decodePiece(QByteArray::fromRawData(bytes.constData() + begin, int(ends[piece] - begin)), pieceProgress);
            if (!texts[size_t(piece)])
                failed = true;
        });
        if (failed)
            continue;
        result.encoding = encoding;
        for (std::optional<QString> &text : texts)
            result.pieces.append(std::move(*text));
        if (result.pieces.isEmpty())
            result.pieces.append(QString());
        return result;
    }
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

namespace {

// A run of the trimmed text within one piece: whole lines, each ending with
// LF but the text's last.
struct Segment {
    const QChar *begin;
    const QChar *end;
    qint64 offset; // of begin, in the pieces taken as one
};

// The lines of one segment, cut at every LF with the fields of each counted.
struct SegmentCut {
    std::vector<quint32> lineStarts;
    qint64 fieldCount = 0;
    qint64 firstWideLine = -1; // the first line with more fields than the header, if any
};

// Cuts the segment into lines, stopping at the first line with more than
// columnCount fields, or once it has more than lineLimit lines. Progress
// reports the characters cut.
SegmentCut cutSegment(const Segment &segment, bool lastSegment, int columnCount, qint64 lineLimit,
                      const std::function<void(qint64 cut)> &progress)
{
    SegmentCut result;
    int fields = 1;
    // False when the line is too wide or there are too many lines.
    auto endLine = [&] {
        if (fields > columnCount) {
            result.firstWideLine = qint64(result.lineStarts.size()) - 1;
            return false;
        }
        result.fieldCount += fields;
        fields = 1;
        return qint64(result.lineStarts.size()) <= lineLimit;
    };
    result.lineStarts.push_back(quint32(segment.offset));
    for (const QChar *block = segment.begin; block < segment.end;) {
        const QChar *const blockEnd = segment.end - block > kCutBlock ? block + kCutBlock : segment.end;
        for (const QChar *p = block; p < blockEnd; ++p) {
            if (*p == QLatin1Char('\n')) {
                if (!endLine())
                    return result;
                result.lineStarts.push_back(quint32(segment.offset + (p + 1 - segment.begin)));
            } else if (*p == QLatin1Char(',')) {
                ++fields;
            }
        }
        block = blockEnd;
        if (progress)
            progress(block - segment.begin);
    }
    if (lastSegment)
        endLine(); // the last line ends with the text
    else
        result.lineStarts.pop_back(); // the line begun after the segment's last LF starts in the next piece
    return result;
}

} // namespace

ParseResult parse(const QStringList &pieces, const Progress &progress, qint64 maxCells)
{
    // The trimmed text runs from the first character that is not whitespace,
    // in whichever piece, to the last one; whitespace-only pieces at either
    // end drop out whole.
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

    // The header sets the width that every later line is checked against,
    // and with it how many lines fit in maxCells: line n (from 0) is one too
    // many when (n + 1) * columnCount > maxCells.
    ParseResult result;
    const Segment &first = segments.front();
    const QChar *const headerEnd = std::find(first.begin, first.end, QLatin1Char('\n'));
    result.columnCount = 1 + int(std::count(first.begin, headerEnd, QLatin1Char(',')));
    const qint64 linesThatFit = maxCells / result.columnCount;

    // Each piece's lines are cut on a core of their own; the calling
    // thread's pieces report the progress, for the pieces are of a size.
    std::vector<SegmentCut> cuts(segments.size());
    parallel::forEachIndex(int(segments.size()), [&](int index, bool onCallingThread) {
        const Segment &segment = segments[size_t(index)];
        std::function<void(qint64)> cutProgress;
        if (progress && onCallingThread) {
            const qint64 before = segment.offset - first.offset;
            cutProgress = [&progress, before, bodySize](qint64 cut) { progress(before + cut, bodySize); };
        }
        cuts[size_t(index)] =
            cutSegment(segment, index + 1 == int(segments.size()), result.columnCount, linesThatFit, cutProgress);
    });

    // The first line too wide or too many, in the order of the text. A line
    // that is both is too wide.
    qint64 lineCount = 0;
    for (const SegmentCut &cut : cuts) {
        if (cut.firstWideLine >= 0 && lineCount + cut.firstWideLine < linesThatFit + 1)
            return ParseResult{ParseError::TooManyFields};
        lineCount += qint64(cut.lineStarts.size());
        if (lineCount > linesThatFit)
            return ParseResult{ParseError::TooManyCells};
        result.fieldCount += cut.fieldCount;
    }
    if (lineCount <= 1)
        return ParseResult{ParseError::TooFewLines};
    std::vector<quint32> lineStarts = std::move(cuts.front().lineStarts);
    lineStarts.reserve(size_t(lineCount));
    for (size_t i = 1; i < cuts.size(); ++i) {
        lineStarts.insert(lineStarts.end(), cuts[i].lineStarts.begin(), cuts[i].lineStarts.end());
        cuts[i] = {};
    }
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
} // namespace csvformat
