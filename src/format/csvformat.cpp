#include "format/csvformat.h"

#include "base/parallel.h"
#include "format/textcodec.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace csvformat {

namespace {

// Bytes one thread validates or cuts at a time; the calling thread reports after each.
constexpr qsizetype kUnitBytes = kBytesPerReport;

// Whether bytes[0..size) may be cut before `cut`: after an LF, or a CR known not
// to be followed by an LF (the end of the bytes counts as that when atEnd).
bool endsLineAt(const char *bytes, qsizetype size, qsizetype cut, bool atEnd)
{
    const char last = bytes[cut - 1];
    if (last == '\n')
        return true;
    if (last != '\r')
        return false;
    return cut < size ? bytes[cut] != '\n' : atEnd;
}

} // namespace

PieceCutter::PieceCutter(qint64 expectedSize, qsizetype pieceBytes)
    : pieceBytes(pieceBytes)
    , sizeKnown(expectedSize > 0)
    , expected(expectedSize)
{
}

char *PieceCutter::room(qsizetype *size)
{
    if (current.size() == filled) {
        // What the file is still to give, up to a piece; once a file of a known
        // size has given it all, a byte, to find out that it gives no more.
        const qint64 wanted = expected > 0 ? std::min<qint64>(expected, pieceBytes) : sizeKnown ? 1 : pieceBytes;
        const qint64 capacity = std::min<qint64>(qtlimits::kMaxArrayBytes, filled + wanted);
        if (capacity <= filled)
            throw std::bad_alloc(); // a line no QByteArray holds; caught by add() before
        current.resize(int(capacity));
    }
    *size = current.size() - filled;
    return current.data() + filled;
}

bool PieceCutter::add(qsizetype got)
{
    filled += got;
    expected = std::max<qint64>(0, expected - got);
    if (filled < current.size())
        return true;
    return cutPiece();
}

// A full piece ends after its last line end, the rest beginning the next; one without grows.
bool PieceCutter::cutPiece()
{
    qsizetype cut = filled;
    while (cut > 0 && !endsLineAt(current.constData(), filled, cut, false))
        --cut;
    if (cut == 0) {
        if (filled > kMaxLineBytes)
            return false;
        current.resize(int(std::min<qint64>(qtlimits::kMaxArrayBytes, qint64(filled) * 2)));
        return true;
    }
    if (!firstLineFits(cut))
        return false;
    QByteArray rest(current.constData() + cut, int(filled - cut));
    // A piece that grew for a long line gives back the room it did not fill.
    keepPiece(cut);
    current = std::move(rest);
    filled = current.size();
    return true;
}

// Keeps the first `size` bytes of the current piece as a piece, squeezed
// unless it fills nearly all of its room.
void PieceCutter::keepPiece(qsizetype size)
{
    current.resize(int(size));
    if (current.capacity() - current.size() > current.size() / 16)
        current.squeeze();
    done.push_back(std::move(current));
}

// A long line is at the start of its piece (carried over, or grown for): any
// later line is shorter than what the piece holds beyond its first.
bool PieceCutter::firstLineFits(qsizetype end) const
{
    const char *bytes = current.constData();
    const char *lineEnd = std::find_if(bytes, bytes + end, [](char c) { return c == '\n' || c == '\r'; });
    return lineEnd - bytes <= kMaxLineBytes;
}

bool PieceCutter::finish(FileBytes *pieces)
{
    if (filled > 0) {
        if (!firstLineFits(filled))
            return false;
        // Made for the size the file told; much smaller, it gives its room back.
        keepPiece(filled);
    }
    current = QByteArray();
    filled = 0;
    *pieces = std::move(done);
    done.clear();
    return true;
}

bool isTrimmedWhitespace(char32_t u)
{
    if (u <= 0x20)
        return (u >= 0x09 && u <= 0x0D) || u >= 0x1C;
    switch (u) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

namespace {

// Bytes within one piece, ending after a line end unless they end the text.
struct Unit {
    int piece;
    qsizetype begin;
    qsizetype end;
};

// The bytes from..to of the piece in units of about kUnitBytes.
void appendUnits(const QByteArray &piece, int index, qsizetype from, qsizetype to, std::vector<Unit> &units)
{
    const char *bytes = piece.constData();
    while (from < to) {
        qsizetype end = to;
        if (to - from > kUnitBytes) {
            end = from + kUnitBytes;
            while (end < to && !endsLineAt(bytes, piece.size(), end, true))
                ++end;
        }
        units.push_back({index, from, end});
        from = end;
    }
}

using CharacterAt = int (*)(const char *, const char *, char32_t *);

class Body
{
public:
    Body(const FileBytes &pieces, const std::vector<qint64> &starts, CharacterAt characterAt)
        : pieces(pieces)
        , starts(starts)
        , characterAt(characterAt)
    {
    }

    // The first byte not trimmed.
    qint64 begin() const
    {
        for (size_t piece = 0; piece < pieces.size(); ++piece) {
            const char *p = pieces[piece].constData();
            const char *const end = p + pieces[piece].size();
            while (p < end) {
                char32_t c;
                const int length = characterAt(p, end, &c);
                if (!isTrimmedWhitespace(c))
                    return starts[piece] + (p - pieces[piece].constData());
                p += length;
            }
        }
        return totalSize();
    }

    // The end of the last character not trimmed, at `lowest` or after. GBK cannot
    // be read backwards: each line is read from its start, the last line first.
    qint64 end(qint64 lowest) const
    {
        for (size_t piece = pieces.size(); piece-- > 0;) {
            const char *const base = pieces[piece].constData();
            const char *const low = base + std::max<qint64>(0, lowest - starts[piece]);
            const char *end = base + pieces[piece].size();
            while (end > low) {
                const char *lineStart = end;
                while (lineStart > low && lineStart[-1] != '\n' && lineStart[-1] != '\r')
                    --lineStart;
                const char *kept = nullptr;
                for (const char *p = lineStart; p < end;) {
                    char32_t c;
                    const int length = characterAt(p, end, &c);
                    p += length;
                    if (!isTrimmedWhitespace(c))
                        kept = p;
                }
                if (kept)
                    return starts[piece] + (kept - base);
                end = lineStart > low ? lineStart - 1 : low;
            }
            if (starts[piece] <= lowest)
                break;
        }
        return lowest;
    }

    qint64 totalSize() const { return pieces.empty() ? 0 : starts.back() + pieces.back().size(); }

private:
    const FileBytes &pieces;
    const std::vector<qint64> &starts;
    const CharacterAt characterAt;
};

struct UnitCount {
    qint64 lines = 0;
    qint64 fields = 0;
    qint64 firstWideLine = -1; // the first line with more fields than the header, if any
};

// Calls lineStarts(offset) for every line that starts in the unit, stopping at the
// first one wider than columnCount; the text's last unit ends its last line.
template<typename LineStarts>
UnitCount cutUnit(const char *begin, const char *end, qint64 offset, bool lastUnit, int columnCount,
                  LineStarts &&lineStarts)
{
    UnitCount result;
    int fields = 1;
    // False when the line is too wide.
    auto endLine = [&] {
        if (fields > columnCount) {
            result.firstWideLine = result.lines;
            return false;
        }
        result.fields += fields;
        fields = 1;
        ++result.lines;
        return true;
    };
    lineStarts(offset);
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        if (c == ',') {
            ++fields;
        } else if (c == '\n' || c == '\r') {
            if (!endLine())
                return result;
            if (c == '\r' && p + 1 < end && p[1] == '\n')
                ++p;
            if (p + 1 < end)
                lineStarts(offset + (p + 1 - begin));
        }
    }
    if (lastUnit)
        endLine(); // the last line ends with the text
    return result;
}

bool allValid(const FileBytes &pieces, const std::vector<Unit> &units, bool (*valid)(const char *, qsizetype),
              const Progress &progress)
{
    std::atomic<bool> failed{false};
    parallel::forEachIndex(int(units.size()), [&](int index, bool onCallingThread) {
        if (failed)
            return;
        const Unit &unit = units[size_t(index)];
        if (!valid(pieces[size_t(unit.piece)].constData() + unit.begin, unit.end - unit.begin))
            failed = true;
        if (progress && onCallingThread)
            progress(index, units.size());
    });
    return !failed;
}

} // namespace

ParseResult parse(FileBytes pieces, const Progress &progress, qint64 maxCells, const ShapeAccepted &accept)
{
    auto data = std::make_shared<Rows::Data>();
    qint64 start = 0;
    for (const QByteArray &piece : pieces) {
        data->pieceStarts.push_back(start);
        start += piece.size();
    }
    std::vector<Unit> wholeUnits;
    for (size_t piece = 0; piece < pieces.size(); ++piece)
        appendUnits(pieces[piece], int(piece), 0, pieces[piece].size(), wholeUnits);

    // UTF-8 wherever all of it is. No character spans the line end a piece ends
    // after, so the pieces are valid exactly when the whole is.
    CharacterAt characterAt = textcodec::utf8CharacterAt;
    if (!allValid(pieces, wholeUnits, textcodec::isUtf8, phase(progress, 0, 20))) {
        if (!allValid(pieces, wholeUnits, textcodec::isGbk, phase(progress, 20, 40)))
            return ParseResult{ParseError::NotText};
        data->encoding = Encoding::Gbk;
        characterAt = textcodec::gbkCharacterAt;
    }

    const Body body(pieces, data->pieceStarts, characterAt);
    const qint64 bodyBegin = body.begin();
    const qint64 bodyEnd = body.end(bodyBegin);
    if (bodyBegin >= bodyEnd)
        return ParseResult{ParseError::TooFewLines}; // an empty text is one empty line
    data->bodyEnd = bodyEnd;

    std::vector<Unit> units;
    for (size_t piece = 0; piece < pieces.size(); ++piece) {
        const qint64 pieceStart = data->pieceStarts[piece];
        const qint64 from = std::max(bodyBegin, pieceStart) - pieceStart;
        const qint64 to = std::min<qint64>(bodyEnd, pieceStart + pieces[piece].size()) - pieceStart;
        if (from < to)
            appendUnits(pieces[piece], int(piece), from, to, units);
    }

    // The header sets the width every later line is checked against, and so how many fit.
    ParseResult result;
    {
        const Unit &first = units.front();
        const char *begin = pieces[size_t(first.piece)].constData() + first.begin;
        const char *end = pieces[size_t(first.piece)].constData() + first.end;
        const char *headerEnd = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
        result.columnCount = 1 + int(std::count(begin, headerEnd, ','));
    }

    // Counted first, so that line starts are made once, at their size, for an accepted shape.
    std::vector<UnitCount> counts(units.size());
    const auto unitBytes = [&](const Unit &unit) { return pieces[size_t(unit.piece)].constData(); };
    const Progress countProgress = phase(progress, 40, 70);
    parallel::forEachIndex(int(units.size()), [&](int index, bool onCallingThread) {
        const Unit &unit = units[size_t(index)];
        counts[size_t(index)] = cutUnit(unitBytes(unit) + unit.begin, unitBytes(unit) + unit.end, 0,
                                        index + 1 == int(units.size()), result.columnCount, [](qint64) {});
        if (countProgress && onCallingThread)
            countProgress(index, units.size());
    });

    // The first line too wide or too many, in the text's order; one that is both is too wide.
    const qint64 linesThatFit = maxCells / result.columnCount;
    std::vector<qint64> firstLines; // of each unit
    qint64 lineCount = 0;
    for (const UnitCount &count : counts) {
        if (count.firstWideLine >= 0 && lineCount + count.firstWideLine < linesThatFit + 1)
            return ParseResult{ParseError::TooManyFields};
        firstLines.push_back(lineCount);
        lineCount += count.lines;
        if (lineCount > linesThatFit)
            return ParseResult{ParseError::TooManyCells};
        result.fieldCount += count.fields;
    }
    if (lineCount <= 1)
        return ParseResult{ParseError::TooFewLines};
    if (accept && !accept(lineCount, result.columnCount, result.fieldCount))
        return ParseResult{ParseError::Refused};

    data->lineStarts.resize(size_t(lineCount));
    const Progress cutProgress = phase(progress, 70, 100);
    parallel::forEachIndex(int(units.size()), [&](int index, bool onCallingThread) {
        const Unit &unit = units[size_t(index)];
        qint64 *out = data->lineStarts.data() + firstLines[size_t(index)];
        qint64 *const unitEnd = data->lineStarts.data() + firstLines[size_t(index)] + counts[size_t(index)].lines;
        cutUnit(unitBytes(unit) + unit.begin, unitBytes(unit) + unit.end,
                data->pieceStarts[size_t(unit.piece)] + unit.begin, index + 1 == int(units.size()), result.columnCount,
                [&](qint64 start) {
                    if (out != unitEnd)
                        *out++ = start;
                });
        if (cutProgress && onCallingThread)
            cutProgress(index, units.size());
    });
    data->columnCount = result.columnCount;
    data->pieces = std::move(pieces);
    result.rows.data_ = std::move(data);
    return result;
}

std::string_view Rows::line(int row) const
{
    const Data &d = *data_;
    const qint64 start = d.lineStarts[size_t(row)];
    const size_t piece
        = size_t(std::upper_bound(d.pieceStarts.begin(), d.pieceStarts.end(), start) - d.pieceStarts.begin()) - 1;
    const char *const base = d.pieces[piece].constData() - d.pieceStarts[piece];
    qint64 end = d.bodyEnd;
    if (row + 1 < size()) {
        // The next line starts after this one's line end, in the same piece.
        end = d.lineStarts[size_t(row) + 1] - 1;
        if (base[end] == '\n' && end > start && base[end - 1] == '\r')
            --end;
    }
    return std::string_view(base + start, size_t(end - start));
}

void Rows::decode(std::string_view bytes, QString &text) const
{
    const bool decoded = encoding() == Encoding::Utf8
        ? textcodec::decodeUtf8(bytes.data(), qsizetype(bytes.size()), text)
        : textcodec::decodeGbk(bytes.data(), qsizetype(bytes.size()), text);
    Q_ASSERT(decoded); // the bytes were found valid when they were parsed
    Q_UNUSED(decoded);
}

FieldReader::FieldReader(Rows rows)
    : rows_(std::move(rows))
{
}

std::string_view FieldReader::field(int row, int column)
{
    if (row != row_) {
        row_ = row;
        line_ = rows_.line(row);
        marks_.assign(1, 0);
        lastColumn_ = -1;
    }
    const char *const begin = line_.data();
    const char *const end = begin + line_.size();
    const char *p;
    if (column == lastColumn_ + 1 && lastColumn_ >= 0) {
        p = begin + lastEnd_ + 1; // after the comma that ended the field before
    } else {
        const size_t mark = size_t(column / kMarkEvery);
        while (marks_.size() <= mark) {
            const char *q = begin + marks_.back();
            for (int commas = 0; commas < kMarkEvery; ++q) {
                Q_ASSERT(q < end);
                if (*q == ',')
                    ++commas;
            }
            marks_.push_back(q - begin);
        }
        p = begin + marks_[mark];
        for (int skipped = column % kMarkEvery; skipped > 0; ++p) {
            Q_ASSERT(p < end);
            if (*p == ',')
                --skipped;
        }
    }
    const char *fieldEnd = std::find(p, end, ',');
    lastColumn_ = column;
    lastEnd_ = fieldEnd - begin;
    return std::string_view(p, size_t(fieldEnd - p));
}

QStringView FieldReader::text(int row, int column)
{
    rows_.decode(field(row, column), text_);
    return text_;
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
