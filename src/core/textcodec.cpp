/*
 * Converts whole texts between bytes and UTF-16 for UTF-8 and GBK, strictly: the first sequence or
 * unit that cannot be converted makes the result nullopt, with nothing substituted. Both decoders
 * run through decodeBytes, which handles ASCII and line ends itself and hands other bytes to a
 * decoder for the one encoding. Decoding turns CR LF and lone CR into LF; encoding writes the
 * caller's line break for each LF. GBK is decoded straight from kGbkTable and encoded through a
 * reverse table built from it on first use.
 */
#include "textcodec.h"

#include <array>
#include <cstdint>
#include <memory>

namespace textcodec {
namespace {

constexpr int kGbkLeadFirst = 0x81;
constexpr int kGbkTrailFirst = 0x40;
// Trail bytes run from 0x40 to 0xFE, so each lead byte has a row of 191 entries: 0x81 0x40 is
// entry 0 and 0x82 0x40 is entry 191.
constexpr int kGbkTrailCount = 0xFF - kGbkTrailFirst;

const std::uint16_t kGbkTable[] = {
#include "gbk_table.inc"
};
static_assert(sizeof(kGbkTable) / sizeof(kGbkTable[0]) == (0xFF - kGbkLeadFirst) * kGbkTrailCount,
              "GBK table has one entry per lead and trail byte");

// Unicode code unit -> GBK double-byte code (lead << 8 | trail), 0 for none.
const std::array<std::uint16_t, 0x10000> &gbkEncodeTable()
{
    // A function-local static is initialised once even if threads arrive together, and its 128 KiB
    // live on the heap, not on the stack.
    static const std::unique_ptr<std::array<std::uint16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        t->fill(0);
        for (int lead = kGbkLeadFirst; lead <= 0xFE; ++lead) {
            for (int trail = kGbkTrailFirst; trail <= 0xFE; ++trail) {
                const std::uint16_t unit = kGbkTable[(lead - kGbkLeadFirst) * kGbkTrailCount + trail - kGbkTrailFirst];
                // Unassigned pairs are skipped. Should two codes give the same unit, the higher
                // one is kept, as the loops run upwards.
                if (unit != 0)
                    (*t)[unit] = std::uint16_t(lead << 8 | trail);
            }
        }
        return t;
    }();
    return *table;
}

// Bytes or characters converted between two progress reports.
constexpr qsizetype kReportEvery = qsizetype(1) << 20;

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Writes an ASCII byte, folding CR LF and lone CR into LF. Returns the number
// of input bytes consumed.
inline int putAscii(const unsigned char *p, const unsigned char *end, QChar *&out)
{
    if (*p == '\r') {
        *out++ = QLatin1Char('\n');
        // The caller passes the end of the whole input here, not of the block, so a CR LF split
        // across two blocks still becomes one LF.
        return (p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
    *out++ = QChar(ushort(*p));
    return 1;
}

// Decodes the bytes, passing ASCII through with its line ends folded and
// every other sequence to decodeSequence, which writes its UTF-16 units and
// returns how many bytes it took, or 0 when they are not valid.
template <typename DecodeSequence>
std::optional<QString> decodeBytes(const QByteArray &bytes, DecodeSequence decodeSequence, const Progress &progress)
{
    // Every byte yields at most one UTF-16 unit, and a 4-byte UTF-8 sequence two.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *const begin = text.data();
    QChar *out = begin;
    auto p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto start = p;
    const auto end = p + bytes.size();
    while (p < end) {
        // A sequence may run past the block's end; the next block starts after it.
        const auto blockEnd = end - p > kReportEvery ? p + kReportEvery : end;
        while (p < blockEnd) {
            if (*p < 0x80) {
                p += putAscii(p, end, out);
                continue;
            }
            const int length = decodeSequence(p, end, out);
            if (length == 0)
                return std::nullopt;
            p += length;
        }
        if (progress && p < end)
            progress(p - start, end - start);
    }
    // The string was sized for one unit per byte; folded line ends and multi-byte sequences leave
    // a tail that was never written.
    text.truncate(int(out - begin));
    return text;
}

int decodeUtf8Sequence(const unsigned char *p, const unsigned char *end, QChar *&out)
{
    const unsigned char b0 = *p;
    char32_t cp;
    int length;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // 0x80 to 0xBF cannot start a sequence, and 0xC0 and 0xC1 could only start overlong ones, so
    // two-byte leads begin at 0xC2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2; cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3; cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;       // overlong
        else if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4; cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;       // overlong
        else if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so that a sequence cut off by the end of the input is refused
    // before p[1] is read.
    if (end - p < length || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
        // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp >= 0x10000) {
        *out++ = QChar::highSurrogate(cp);
        *out++ = QChar::lowSurrogate(cp);
    } else {
        *out++ = QChar(ushort(cp));
    }
    return length;
}

int decodeGbkSequence(const unsigned char *p, const unsigned char *end, QChar *&out)
{
    const unsigned char lead = *p;
    if (lead < kGbkLeadFirst || lead > 0xFE || end - p < 2)
        return 0;
    const unsigned char trail = p[1];
    if (trail < kGbkTrailFirst || trail > 0xFE)
        return 0;
    // For the bytes C4 E3 the index is 67 * 191 + 163 = 12960.
    const std::uint16_t unit = kGbkTable[(lead - kGbkLeadFirst) * kGbkTrailCount + trail - kGbkTrailFirst];
    if (unit == 0)
        return 0;
    *out++ = QChar(unit);
    // Both bytes are taken together because a trail byte may lie in the ASCII range, from 0x40 up,
    // and must not be read as a character of its own.
    return 2;
}

} // namespace

// A leading byte order mark is not removed: EF BB BF decodes to U+FEFF. Empty input gives an empty
// text, not nullopt.
std::optional<QString> decodeUtf8(const QByteArray &bytes, const Progress &progress)
{
    return decodeBytes(bytes, decodeUtf8Sequence, progress);
}

std::optional<QString> decodeGbk(const QByteArray &bytes, const Progress &progress)
{
    return decodeBytes(bytes, decodeGbkSequence, progress);
}

std::optional<QByteArray> encodeUtf8(QStringView text, const QByteArray &lineBreak, const Progress &progress)
{
    QByteArray bytes;
    bytes.reserve(text.size() + text.size() / 2);
    const QChar *p = text.begin();
    const QChar *const end = text.end();
    const QChar *nextReport = p + kReportEvery;
    while (p < end) {
        // Compared with a threshold, not a multiple, since a surrogate pair moves p by two and
        // could step over an exact position.
        if (p >= nextReport) {
            if (progress)
                progress(p - text.begin(), text.size());
            nextReport = p + kReportEvery;
        }
        const char16_t u = p->unicode();
        if (u < 0x80) {
            if (u == '\n')
                bytes.append(lineBreak);
            else
                bytes.append(char(u));
            ++p;
            continue;
        }
        char32_t cp = u;
        if (QChar::isSurrogate(u)) {
            // A lone surrogate, or a high one at the very end, has no UTF-8 form and fails the
            // whole text.
            if (!QChar::isHighSurrogate(u) || p + 1 == end || !p[1].isLowSurrogate())
                return std::nullopt;
            cp = QChar::surrogateToUcs4(u, p[1].unicode());
            ++p;
        }
        ++p;
        if (cp < 0x800) {
            bytes.append(char(0xC0 | (cp >> 6)));
        } else if (cp < 0x10000) {
            bytes.append(char(0xE0 | (cp >> 12)));
            bytes.append(char(0x80 | ((cp >> 6) & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (cp >> 18)));
            bytes.append(char(0x80 | ((cp >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((cp >> 6) & 0x3F)));
        }
        // The last six bits are written alike for every length: 0x4E2D gives E4 and B8 above, then
        // AD here.
        bytes.append(char(0x80 | (cp & 0x3F)));
    }
    return bytes;
}

std::optional<QByteArray> encodeGbk(QStringView text, const QByteArray &lineBreak, const Progress &progress)
{
    const auto &table = gbkEncodeTable();
    QByteArray bytes;
    // Two bytes per unit are enough unless the line break is longer than two bytes.
    bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && i % kReportEvery == 0 && progress)
            progress(i, text.size());
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (u == '\n')
                bytes.append(lineBreak);
            else
                bytes.append(char(u));
            continue;
        }
        const std::uint16_t code = table[u];
        // A unit that no entry of kGbkTable yields has no code, so the text cannot be saved as GBK
        // without loss.
        if (code == 0)
            return std::nullopt;
        bytes.append(char(code >> 8));
        bytes.append(char(code & 0xFF));
    }
    return bytes;
}

} // namespace textcodec
