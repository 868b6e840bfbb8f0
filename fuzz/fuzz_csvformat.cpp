// Feeds arbitrary bytes through everything a file goes through between disk
// and grid and back: decode (UTF-8, else GBK), trim and parse, serialise,
// encode. Besides memory errors (the sanitizers), it checks the properties
// that import and save rely on; a broken one aborts with a message.
#include "format/csvformat.h"
#include "format/textcodec.h"
#include "support/formattext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

// The bytes with CR LF and lone CR written as LF, as both decoders read them.
QByteArray foldedLineBreaks(const QByteArray &bytes)
{
    QByteArray folded;
    folded.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            folded.append('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            folded.append(bytes[i]);
        }
    }
    return folded;
}

void checkUtf8(const QByteArray &bytes, const std::optional<QString> &text)
{
    if (!text)
        return;
    check(!text->contains(QLatin1Char('\r')), "decoded UTF-8 holds no CR");
    const std::optional<QByteArray> lf = formattext::encodeUtf8(*text, QByteArrayLiteral("\n"));
    check(lf.has_value(), "decoded UTF-8 text encodes as UTF-8");
    // Valid UTF-8 has one spelling: only the line breaks differ.
    check(*lf == foldedLineBreaks(bytes), "UTF-8 decode then encode gives the bytes back");
    const std::optional<QByteArray> crlf = formattext::encodeUtf8(*text, QByteArrayLiteral("\r\n"));
    check(crlf.has_value(), "decoded UTF-8 text encodes with CR LF");
    const std::optional<QString> again = textcodec::decodeUtf8(*crlf);
    check(again && *again == *text, "UTF-8 with CR LF decodes to the same text");
}

void checkGbk(const std::optional<QString> &text)
{
    if (!text)
        return;
    check(!text->contains(QLatin1Char('\r')), "decoded GBK holds no CR");
    const std::optional<QByteArray> bytes = formattext::encodeGbk(*text, QByteArrayLiteral("\r\n"));
    check(bytes.has_value(), "decoded GBK text encodes as GBK");
    const std::optional<QString> again = textcodec::decodeGbk(*bytes);
    check(again && *again == *text, "GBK encode then decode gives the text back");
}

void checkParse(const QString &text)
{
    const QStringView body = formattext::trimmed(text);
    check(body.isEmpty() || (!csvformat::isTrimmedWhitespace(body.front())
                             && !csvformat::isTrimmedWhitespace(body.back())),
          "trimmed text has no whitespace at its ends");

    const csvformat::ParseResult result = csvformat::parse(QStringList(text));
    const QList<QStringView> lines = body.split(QLatin1Char('\n'));
    switch (result.error) {
    case csvformat::ParseError::TooFewLines:
        check(lines.size() == 1, "too few lines only for a text of one line");
        check(result.rows.isEmpty() && result.columnCount == 0, "a refused text gives no rows");
        return;
    case csvformat::ParseError::TooManyFields: {
        check(lines.size() > 1, "too many fields only for a text of several lines");
        check(result.rows.isEmpty() && result.columnCount == 0, "a refused text gives no rows");
        const qsizetype headerCommas = lines.first().count(QLatin1Char(','));
        bool wider = false;
        for (const QStringView line : lines)
            wider = wider || line.count(QLatin1Char(',')) > headerCommas;
        check(wider, "too many fields only when a line is wider than the header");
        return;
    }
    case csvformat::ParseError::TooManyCells:
        fail("a small text never has too many cells");
    case csvformat::ParseError::None:
        break;
    }

    const csvformat::Rows &rows = result.rows;
    check(rows.size() == lines.size() && rows.size() > 1, "one row per line, at least two");
    check(result.columnCount == formattext::fields(rows, 0).size(), "the header sets the column count");
    csvformat::TextBuilder joined;
    for (int row = 0; row < rows.size(); ++row) {
        const QVector<QStringView> fields = formattext::fields(rows, row);
        check(!fields.isEmpty() && fields.size() <= result.columnCount, "no row wider than the header");
        joined.startRow();
        for (const QStringView field : fields) {
            check(!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('\n')),
                  "no field holds a comma or a line break");
            joined.appendField(field);
        }
    }

    // Saving what was loaded writes the trimmed text again...
    const QString savedText = joined.text().toString();
    check(savedText == body, "joining the rows gives the trimmed text");
    // ...and loading that file gives the same table.
    const std::optional<QByteArray> bytes = formattext::encodeUtf8(savedText, QByteArrayLiteral("\n"));
    check(bytes.has_value(), "the rows encode as UTF-8");
    const csvformat::DecodedText reloaded = csvformat::decode(*bytes);
    check(reloaded.error == csvformat::DecodeError::None && reloaded.encoding == csvformat::Encoding::Utf8
          && reloaded.pieces.join(QString()) == savedText, "a saved file decodes as the UTF-8 text that was saved");
    const csvformat::ParseResult again = csvformat::parse(reloaded.pieces);
    check(again.error == csvformat::ParseError::None && again.rows == rows
          && again.columnCount == result.columnCount, "a saved file parses to the same rows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    const std::optional<QString> utf8 = textcodec::decodeUtf8(bytes);
    const std::optional<QString> gbk = textcodec::decodeGbk(bytes);
    checkUtf8(bytes, utf8);
    checkGbk(gbk);

    const csvformat::DecodedText decoded = csvformat::decode(bytes);
    const bool decodes = decoded.error == csvformat::DecodeError::None;
    const QString text = decoded.pieces.join(QString());
    if (utf8) {
        check(decodes && decoded.encoding == csvformat::Encoding::Utf8 && text == *utf8,
              "valid UTF-8 is read as UTF-8");
    } else if (gbk) {
        check(decodes && decoded.encoding == csvformat::Encoding::Gbk && text == *gbk,
              "GBK is read when UTF-8 does not fit");
    } else {
        check(decoded.error == csvformat::DecodeError::NotText, "bytes that fit neither encoding give no text");
    }
    if (!decodes)
        return 0;
    checkParse(text);

    // Decoded and parsed in small pieces, the file comes out as in one.
    const csvformat::DecodedText pieces = csvformat::decode(bytes, 1 + size % 7);
    check(pieces.error == decoded.error && pieces.encoding == decoded.encoding
          && pieces.pieces.join(QString()) == text, "decoding in pieces gives the same text");
    const csvformat::ParseResult whole = csvformat::parse(decoded.pieces);
    const csvformat::ParseResult inPieces = csvformat::parse(pieces.pieces);
    check(inPieces.error == whole.error && inPieces.rows == whole.rows && inPieces.columnCount == whole.columnCount
          && inPieces.fieldCount == whole.fieldCount, "parsing in pieces gives the same table");
    return 0;
}
