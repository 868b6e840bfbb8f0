// Feeds arbitrary bytes through everything a file goes through between disk
// and grid and back: read in pieces, validated (UTF-8, else GBK), trimmed and
// cut into lines and fields, decoded field by field, serialised, encoded.
// Besides memory errors (the sanitizers), it checks the properties that
// import and save rely on; a broken one aborts with a message.
#include "format/csvformat.h"
#include "format/textcodec.h"
#include "support/formattext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting makes the fuzzer count the input as a crash. Since this never returns, code after a
// failed check can rely on the condition, as when an optional is dereferenced.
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
        // "a\r\nb\rc" becomes "a\nb\nc": a CR gives one LF, and an LF right behind it is skipped
        // so that the pair counts once. In "\r\r\n" the first CR stands alone, which gives two
        // LFs.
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
    check(textcodec::isUtf8(bytes.constData(), bytes.size()) == text.has_value(),
          "isUtf8 agrees with the UTF-8 decoder");
    if (!text)
        return;
    check(!text->contains(QLatin1Char('\r')), "decoded UTF-8 holds no CR");
    const std::optional<QByteArray> lf = formattext::encodeUtf8(*text, QByteArrayLiteral("\n"));
    check(lf.has_value(), "decoded UTF-8 text encodes as UTF-8");
    // Valid UTF-8 has one spelling: only the line breaks differ.
    check(*lf == foldedLineBreaks(bytes), "UTF-8 decode then encode gives the bytes back");
    const std::optional<QByteArray> crlf = formattext::encodeUtf8(*text, QByteArrayLiteral("\r\n"));
    check(crlf.has_value(), "decoded UTF-8 text encodes with CR LF");
    const std::optional<QString> again = formattext::decodeUtf8(*crlf);
    check(again && *again == *text, "UTF-8 with CR LF decodes to the same text");
}

void checkGbk(const QByteArray &bytes, const std::optional<QString> &text)
{
    check(textcodec::isGbk(bytes.constData(), bytes.size()) == text.has_value(), "isGbk agrees with the GBK decoder");
    if (!text)
        return;
    check(!text->contains(QLatin1Char('\r')), "decoded GBK holds no CR");
    const std::optional<QByteArray> encoded = formattext::encodeGbk(*text, QByteArrayLiteral("\r\n"));
    check(encoded.has_value(), "decoded GBK text encodes as GBK");
    const std::optional<QString> again = formattext::decodeGbk(*encoded);
    check(again && *again == *text, "GBK encode then decode gives the text back");
}

// The encoding parse should take the bytes in: UTF-8 wherever they are
// UTF-8, else GBK.
csvformat::Encoding expectedEncoding(const QByteArray &bytes)
{
    return textcodec::isUtf8(bytes.constData(), bytes.size()) ? csvformat::Encoding::Utf8 : csvformat::Encoding::Gbk;
}

// Parses bytes a saved file holds and checks it gives the rows it was saved from.
void checkReload(const QByteArray &bytes, const QString &savedText, const csvformat::ParseResult &original,
                 const char *what)
{
    const csvformat::ParseResult again = csvformat::parse({bytes});
    check(again.error == csvformat::ParseError::None && formattext::sameText(again.rows, original.rows)
              && again.columnCount == original.columnCount && again.fieldCount == original.fieldCount,
          what);
    check(again.rows.encoding() == expectedEncoding(bytes), "a saved file is read in the encoding that fits it");
    QString line;
    QString joined;
    for (int row = 0; row < again.rows.size(); ++row) {
        again.rows.decode(again.rows.line(row), line);
        if (row > 0)
            joined += QLatin1Char('\n');
        joined += line;
    }
    check(joined == savedText, "a saved file's lines are the text that was saved");
}

void checkParse(const QByteArray &bytes, const QString &text, const csvformat::ParseResult &result)
{
    const QStringView body = formattext::trimmed(text);
    check(body.isEmpty()
              || (!csvformat::isTrimmedWhitespace(body.front().unicode())
                  && !csvformat::isTrimmedWhitespace(body.back().unicode())),
          "trimmed text has no whitespace at its ends");

    const QList<QStringView> lines = body.split(QLatin1Char('\n'));
    switch (result.error) {
    case csvformat::ParseError::TooFewLines:
        check(lines.size() == 1, "too few lines only for a text of one line");
        check(result.rows.isEmpty(), "a refused text gives no rows");
        return;
    case csvformat::ParseError::TooManyFields: {
        check(lines.size() > 1, "too many fields only for a text of several lines");
        check(result.rows.isEmpty(), "a refused text gives no rows");
        const qsizetype headerCommas = lines.first().count(QLatin1Char(','));
        bool wider = false;
        for (const QStringView line : lines)
            wider = wider || line.count(QLatin1Char(',')) > headerCommas;
        check(wider, "too many fields only when a line is wider than the header");
        return;
    }
    case csvformat::ParseError::NotText:
        fail("bytes that decode are text");
    case csvformat::ParseError::TooManyCells:
        fail("no text has too many cells without a limit");
    case csvformat::ParseError::Refused:
        fail("nothing refuses a table when nobody is asked");
    case csvformat::ParseError::None:
        break;
    }

    const csvformat::Rows &rows = result.rows;
    check(rows.encoding() == expectedEncoding(bytes), "valid UTF-8 is read as UTF-8, else GBK");
    check(rows.size() == lines.size() && rows.size() > 1, "one row per line, at least two");
    check(result.columnCount == rows.columnCount(), "the rows know their column count");
    check(result.columnCount == formattext::fields(rows, 0).size(), "the header sets the column count");
    csvformat::TextBuilder joined;
    csvformat::FieldReader reader(rows);
    QString lineText;
    qint64 fieldCount = 0;
    for (int row = 0; row < rows.size(); ++row) {
        rows.decode(rows.line(row), lineText);
        check(lineText == lines[row], "a row's line is the line of the trimmed text");
        const QStringList fields = formattext::fields(rows, row);
        check(!fields.isEmpty() && fields.size() <= result.columnCount, "no row wider than the header");
        fieldCount += fields.size();
        joined.startRow();
        // Read back to front, so that the reader finds each field from its
        // marks rather than from the one before.
        for (int column = int(fields.size()); column-- > 0;)
            check(reader.text(row, column) == fields[column], "a field reader gives a row's fields");
        for (const QString &field : fields) {
            check(!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('\n')),
                  "no field holds a comma or a line break");
            joined.appendField(field);
        }
    }
    check(fieldCount == result.fieldCount, "the field count is the rows' fields");

    // Saving what was loaded writes the trimmed text again...
    const QString savedText = joined.text().toString();
    check(savedText == body, "joining the rows gives the trimmed text");
    // ...and loading that file gives the same table, in either encoding it is saved in.
    const std::optional<QByteArray> utf8 = formattext::encodeUtf8(savedText, QByteArrayLiteral("\n"));
    check(utf8.has_value(), "the rows encode as UTF-8");
    const std::optional<QString> decoded = formattext::decodeUtf8(*utf8);
    check(decoded && *decoded == savedText, "a saved file decodes as the UTF-8 text that was saved");
    checkReload(*utf8, savedText, result, "a saved file parses to the same rows");
    const std::optional<QByteArray> crlf = formattext::encodeUtf8(savedText, QByteArrayLiteral("\r\n"));
    check(crlf.has_value(), "the rows encode as UTF-8 with CR LF");
    checkReload(*crlf, savedText, result, "a file saved with CR LF parses to the same rows");
    if (rows.encoding() == csvformat::Encoding::Gbk) {
        const std::optional<QByteArray> gbk = formattext::encodeGbk(savedText, QByteArrayLiteral("\r\n"));
        check(gbk.has_value(), "rows read as GBK encode as GBK");
        // Without the bytes that made the file GBK (trimmed away), the same
        // characters may spell valid UTF-8, which is then what is read.
        if (!textcodec::isUtf8(gbk->constData(), gbk->size()))
            checkReload(*gbk, savedText, result, "a file saved as GBK parses to the same rows");
    }
}

// Whether a piece, but for the last, may end where it does.
bool endsAfterLineEnd(const QByteArray &piece, const QByteArray &next)
{
    if (piece.isEmpty())
        return false;
    const char last = piece.back();
    return last == '\n' || (last == '\r' && !next.startsWith('\n'));
}

// The bytes as a file read blockBytes at a time gives them, in pieces of
// about pieceBytes, with the size the file was said to have.
csvformat::FileBytes readInPieces(const QByteArray &bytes, qint64 expectedSize, qsizetype pieceBytes,
                                  qsizetype blockBytes)
{
    csvformat::PieceCutter cutter(expectedSize, pieceBytes);
    for (qsizetype done = 0; done < bytes.size();) {
        qsizetype room = 0;
        char *into = cutter.room(&room);
        check(room > 0, "a piece cutter always has room");
        const qsizetype block = std::min({room, blockBytes, qsizetype(bytes.size()) - done});
        std::copy_n(bytes.constData() + done, block, into);
        check(cutter.add(block), "no line of a small file is too long");
        done += block;
    }
    csvformat::FileBytes pieces;
    check(cutter.finish(&pieces), "no line of a small file is too long");
    return pieces;
}

void checkPieces(const QByteArray &bytes, const csvformat::FileBytes &pieces)
{
    QByteArray joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        check(!pieces[i].isEmpty(), "no piece is empty");
        if (i + 1 < pieces.size())
            check(endsAfterLineEnd(pieces[i], pieces[i + 1]), "a piece ends after a line end");
        joined += pieces[i];
    }
    check(joined == bytes, "the pieces are the bytes read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    const std::optional<QString> utf8 = formattext::decodeUtf8(bytes);
    const std::optional<QString> gbk = formattext::decodeGbk(bytes);
    checkUtf8(bytes, utf8);
    checkGbk(bytes, gbk);

    const csvformat::ParseResult whole = csvformat::parse({bytes});
    if (!utf8 && !gbk) {
        check(whole.error == csvformat::ParseError::NotText && whole.rows.isEmpty(),
              "bytes that fit neither encoding give no text");
    } else {
        checkParse(bytes, utf8 ? *utf8 : *gbk, whole);
    }

    // Read in small pieces and blocks, the file comes out as in one. The
    // size the file was said to have may be unknown or may have changed
    // since it was asked for.
    const qsizetype pieceBytes = 1 + qsizetype(size % 7);
    const qsizetype blockBytes = 1 + qsizetype(size / 7 % 11);
    const qint64 sizes[] = {qint64(size), 0, qint64(size / 2), qint64(size) * 2 + 1};
    const csvformat::FileBytes pieces = readInPieces(bytes, sizes[size % 4], pieceBytes, blockBytes);
    checkPieces(bytes, pieces);
    const csvformat::ParseResult inPieces = csvformat::parse(pieces);
    check(inPieces.error == whole.error && formattext::sameText(inPieces.rows, whole.rows)
              && inPieces.columnCount == whole.columnCount && inPieces.fieldCount == whole.fieldCount,
          "parsing in pieces gives the same table");
    if (inPieces.error == csvformat::ParseError::None) {
        check(inPieces.rows.encoding() == whole.rows.encoding(), "parsing in pieces takes the same encoding");
        csvformat::FieldReader wholeReader(whole.rows);
        csvformat::FieldReader piecesReader(inPieces.rows);
        for (int row = 0; row < whole.rows.size(); ++row) {
            check(whole.rows.line(row) == inPieces.rows.line(row), "a line read in pieces has the same bytes");
            const int columns = int(formattext::fields(whole.rows, row).size());
            for (int column = 0; column < columns; ++column)
                check(wholeReader.field(row, column) == piecesReader.field(row, column),
                      "a field read in pieces has the same bytes");
        }
    }
    return 0;
}
