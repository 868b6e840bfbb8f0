/*
 * Converts between UTF-8 or GBK bytes and QString text, and checks bytes without keeping their
 * text. What is particular to an encoding sits in small functions that handle one sequence or
 * character and return 0 on failure; shared template loops deal with ASCII themselves and call
 * these for the rest. Decoding turns line ends into LF, and encoding writes the caller's line
 * break for each LF. GBK uses one table both ways, inverted on first use for encoding.
 */
#include "format/textcodec.h"

#include "base/qtlimits.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace textcodec {
namespace {

constexpr int kGbkLeadFirst = 0x81;
constexpr int kGbkTrailFirst = 0x40;
// Trails 0x40 to 0xFE make 191 slots a lead, so lead 0x82 starts at index 191.
constexpr int kGbkTrailCount = 0xFF - kGbkTrailFirst;

const std::uint16_t kGbkTable[] = {
#include "format/gbk_table.inc"
};
static_assert(sizeof(kGbkTable) / sizeof(kGbkTable[0]) == (0xFF - kGbkLeadFirst) * kGbkTrailCount,
              "GBK table has one entry per lead and trail byte");

// Unicode code unit -> GBK double-byte code (lead << 8 | trail), 0 for none.
const std::array<std::uint16_t, 0x10000> &gbkEncodeTable()
{
    // Built on the first call, other threads waiting until it is ready; at 128 KB it is kept on
    // the heap.
    static const std::unique_ptr<std::array<std::uint16_t, 0x10000>> table = [] {
        auto t = std::make_unique<std::array<std::uint16_t, 0x10000>>();
        t->fill(0);
        for (int lead = kGbkLeadFirst; lead <= 0xFE; ++lead) {
            for (int trail = kGbkTrailFirst; trail <= 0xFE; ++trail) {
                const std::uint16_t unit = kGbkTable[(lead - kGbkLeadFirst) * kGbkTrailCount + trail - kGbkTrailFirst];
                // A slot of 0 is a code without a character. Were a unit listed twice, the higher
                // code would stay, as codes are visited in rising order.
                if (unit != 0)
                    (*t)[unit] = std::uint16_t(lead << 8 | trail);
            }
        }
        return t;
    }();
    return *table;
}

inline bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Writes an ASCII byte, CR LF and lone CR as LF; returns the bytes consumed.
inline int putAscii(const unsigned char *p, const unsigned char *end, QChar *&out)
{
    if (*p == '\r') {
        *out++ = QLatin1Char('\n');
        // A CR that is the last byte counts as a lone one, so bytes cut between CR and LF would
        // give two line breaks.
        return (p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
    *out++ = QChar(ushort(*p));
    return 1;
}

// decodeSequence writes a non-ASCII sequence's UTF-16 units and returns how many
// bytes it took, or 0 when they are not valid.
template<typename DecodeSequence>
bool decodeBytes(const char *bytes, qsizetype size, QString &text, DecodeSequence decodeSequence)
{
    // Every byte yields at most one UTF-16 unit, and a 4-byte UTF-8 sequence two.
    text.resize(int(size));
    QChar *const begin = text.data();
    QChar *out = begin;
    auto p = reinterpret_cast<const unsigned char *>(bytes);
    const auto end = p + size;
    while (p < end) {
        if (*p < 0x80) {
            p += putAscii(p, end, out);
            continue;
        }
        const int length = decodeSequence(p, end, out);
        if (length == 0) {
            // Nothing half decoded is left behind for the caller.
            text.clear();
            return false;
        }
        p += length;
    }
    // Cuts the text to the units written: "a", CR, LF and a two-byte UTF-8 character are 5 bytes
    // but 3 units.
    text.truncate(int(out - begin));
    return true;
}

// Whether every sequence decodes, decodeSequence writing to a place of its own.
template<typename DecodeSequence> bool validBytes(const char *bytes, qsizetype size, DecodeSequence decodeSequence)
{
    auto p = reinterpret_cast<const unsigned char *>(bytes);
    const auto end = p + size;
    // Room for a surrogate pair, the most one sequence yields; each sequence overwrites the last.
    QChar units[2];
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        QChar *out = units;
        const int length = decodeSequence(p, end, out);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

// The character at p, with its length in bytes, 0 when not valid.
template<typename DecodeSequence>
int characterAt(const char *p, const char *end, char32_t *character, DecodeSequence decodeSequence)
{
    // Reads *u without a check, so p must be before end. A CR comes back as itself here, not as
    // LF.
    const auto u = reinterpret_cast<const unsigned char *>(p);
    if (*u < 0x80) {
        *character = *u;
        return 1;
    }
    QChar units[2];
    QChar *out = units;
    const int length = decodeSequence(u, reinterpret_cast<const unsigned char *>(end), out);
    *character = out - units == 2 ? QChar::surrogateToUcs4(units[0], units[1]) : units[0].unicode();
    return length;
}

// The lead byte gives the length, the first payload bits and the second byte's range; each later
// byte adds six bits. E2 82 AC goes 0x2, 0x82, 0x20AC.
int decodeUtf8Sequence(const unsigned char *p, const unsigned char *end, QChar *&out)
{
    const unsigned char b0 = *p;
    char32_t cp;
    int length;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        else if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // The length test comes first, so p[1] is not read past the end when a sequence is cut short.
    if (end - p < length || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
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

// Lead and trail index the table directly: B0 A1 is (0xB0 - 0x81) * 191 + 0xA1 - 0x40 = 9074.
// Bytes 0x80 and 0xFF are refused as leads.
int decodeGbkSequence(const unsigned char *p, const unsigned char *end, QChar *&out)
{
    const unsigned char lead = *p;
    if (lead < kGbkLeadFirst || lead > 0xFE || end - p < 2)
        return 0;
    const unsigned char trail = p[1];
    if (trail < kGbkTrailFirst || trail > 0xFE)
        return 0;
    const std::uint16_t unit = kGbkTable[(lead - kGbkLeadFirst) * kGbkTrailCount + trail - kGbkTrailFirst];
    if (unit == 0)
        return 0;
    *out++ = QChar(unit);
    return 2;
}

} // namespace

bool decodeUtf8(const char *bytes, qsizetype size, QString &text)
{
    return decodeBytes(bytes, size, text, decodeUtf8Sequence);
}

bool decodeGbk(const char *bytes, qsizetype size, QString &text)
{
    return decodeBytes(bytes, size, text, decodeGbkSequence);
}

// Accepts exactly what decodeUtf8 accepts, since both run the same sequence decoder; empty input
// passes.
bool isUtf8(const char *bytes, qsizetype size)
{
    return validBytes(bytes, size, decodeUtf8Sequence);
}

bool isGbk(const char *bytes, qsizetype size)
{
    return validBytes(bytes, size, decodeGbkSequence);
}

int utf8CharacterAt(const char *p, const char *end, char32_t *character)
{
    return characterAt(p, end, character, decodeUtf8Sequence);
}

int gbkCharacterAt(const char *p, const char *end, char32_t *character)
{
    return characterAt(p, end, character, decodeGbkSequence);
}

namespace {

// Makes room first for maxBytesPerUnit a unit; encodeUnit writes one character's
// bytes and returns the units it took, or 0 when it cannot be encoded.
template<typename EncodeUnit>
bool appendEncoded(QStringView text, const QByteArray &lineBreak, QByteArray &bytes, int maxBytesPerUnit,
                   EncodeUnit encodeUnit)
{
    // A line break is written in the room of a single unit, so a longer one could overrun the
    // buffer.
    Q_ASSERT(lineBreak.size() <= maxBytesPerUnit);
    const int before = bytes.size();
    // Computed in 64 bits, as a billion units at three bytes each would overflow an int. The check
    // precedes the resize, so bytes is unchanged when this throws.
    const qint64 room = before + qint64(text.size()) * maxBytesPerUnit;
    if (room > qtlimits::kMaxArrayBytes)
        throw std::bad_alloc(); // more than one QByteArray holds
    bytes.resize(int(room));
    char *const begin = bytes.data() + before;
    char *out = begin;
    const QChar *p = text.begin();
    const QChar *const end = text.end();
    while (p < end) {
        const char16_t u = p->unicode();
        if (u < 0x80) {
            if (u == '\n') {
                std::memcpy(out, lineBreak.constData(), size_t(lineBreak.size()));
                out += lineBreak.size();
            } else {
                *out++ = char(u);
            }
            ++p;
            continue;
        }
        const int taken = encodeUnit(p, end, out);
        if (taken == 0) {
            // Takes back what this call appended; the bytes that were there before stay.
            bytes.resize(before);
            return false;
        }
        p += taken;
    }
    bytes.resize(before + int(out - begin));
    return true;
}

// ASCII is handled by the caller, so cp is at least 0x80 here. An unpaired surrogate, or a high
// one at the very end, fails.
int encodeUtf8Character(const QChar *p, const QChar *end, char *&out)
{
    const char16_t u = p->unicode();
    char32_t cp = u;
    int taken = 1;
    if (QChar::isSurrogate(u)) {
        if (!QChar::isHighSurrogate(u) || p + 1 == end || !p[1].isLowSurrogate())
            return 0;
        cp = QChar::surrogateToUcs4(u, p[1].unicode());
        taken = 2;
    }
    // Each branch writes all bytes but the last, which the common line below adds: U+00E9 gives C3
    // here, then A9.
    if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
    }
    *out++ = char(0x80 | (cp & 0x3F));
    return taken;
}

} // namespace

bool appendUtf8(QStringView text, const QByteArray &lineBreak, QByteArray &bytes)
{
    // Three bytes at most for a unit: a pair of surrogates takes four.
    return appendEncoded(text, lineBreak, bytes, 3, encodeUtf8Character);
}

bool appendGbk(QStringView text, const QByteArray &lineBreak, QByteArray &bytes)
{
    // Fetched once per call rather than once per character.
    const auto &table = gbkEncodeTable();
    return appendEncoded(text, lineBreak, bytes, 2, [&table](const QChar *p, const QChar *, char *&out) {
        // 0 can stand for "none" because real codes start at 0x8140.
        const std::uint16_t code = table[p->unicode()];
        if (code == 0)
            return 0;
        *out++ = char(code >> 8);
        *out++ = char(code & 0xFF);
        return 1;
    });
}

} // namespace textcodec
