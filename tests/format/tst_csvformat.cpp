#include "format/csvformat.h"
#include "support/formattext.h"
#include "support/rowlists.h"

#include "format/textcodec.h"

#include <QTest>
#include <QThread>

Q_DECLARE_METATYPE(csvformat::ParseError)
Q_DECLARE_METATYPE(csvformat::DecodeError)
Q_DECLARE_METATYPE(csvformat::Encoding)

namespace {

// Each field is found again from its offset, as a loaded cell finds it.
bool fieldsFoundByOffset(const csvformat::Rows &rows)
{
    for (int row = 0; row < rows.size(); ++row) {
        const QStringView line = rows.line(row);
        for (const QStringView field : formattext::fields(rows, row)) {
            const QStringView found = rows.fieldAt(rows.lineStart(row) + quint32(field.data() - line.data()));
            if (found.data() != field.data() || found.size() != field.size())
                return false;
        }
    }
    return true;
}

} // namespace

class tst_CsvFormat : public QObject
{
    Q_OBJECT

private slots:
    void decodePicksEncoding_data();
    void decodePicksEncoding();
    void trimmedWhitespace_data();
    void trimmedWhitespace();
    void parse_data();
    void parse();
    void cellLimit_data();
    void cellLimit();
    void textBuilder_data();
    void textBuilder();
    void inPieces_data();
    void inPieces();
    void largeFileOnEveryCore_data();
    void largeFileOnEveryCore();
};

void tst_CsvFormat::decodePicksEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");

    const int utf8 = int(csvformat::Encoding::Utf8);
    const int gbk = int(csvformat::Encoding::Gbk);
    QTest::newRow("UTF-8") << QByteArray("\xe4\xb8\xad") << true << utf8 << QStringLiteral("中");
    // C4 E3 is valid in both; UTF-8 wins only where the whole file is valid UTF-8.
    QTest::newRow("valid in both is UTF-8") << QByteArray("\xc4\xa3") << true << utf8 << QStringLiteral("ģ");
    QTest::newRow("GBK") << QByteArray("\xd6\xd0\xce\xc4") << true << gbk << QStringLiteral("中文");
    QTest::newRow("UTF-8 cut off, GBK fits") << QByteArray("a\xd6\xd0") << true << gbk << QStringLiteral("a中");
    QTest::newRow("neither") << QByteArray("\x80\x80") << false << 0 << QString();
}

void tst_CsvFormat::decodePicksEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);
    const csvformat::DecodedText decoded = csvformat::decode(bytes);
    QCOMPARE(decoded.error, decodes ? csvformat::DecodeError::None : csvformat::DecodeError::NotText);
    if (decodes) {
        QFETCH(int, encoding);
        QFETCH(QString, text);
        QCOMPARE(int(decoded.encoding), encoding);
        QCOMPARE(decoded.pieces, QStringList(text));
    }
}

void tst_CsvFormat::trimmedWhitespace_data()
{
    QTest::addColumn<int>("codePoint");
    QTest::addColumn<bool>("whitespace");

    for (int c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x85, 0xA0, 0x1680,
                  0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        QTest::addRow("U+%04X", c) << c << true;
    for (int c : {0x00, 0x08, 0x0E, 0x1B, 0x21, 0x84, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x4E2D})
        QTest::addRow("U+%04X", c) << c << false;
}

void tst_CsvFormat::trimmedWhitespace()
{
    QFETCH(int, codePoint);
    QFETCH(bool, whitespace);
    const QChar c(codePoint);
    QCOMPARE(csvformat::isTrimmedWhitespace(c), whitespace);
    const QString padded = QString(c) + QStringLiteral("x") + QString(c);
    QCOMPARE(formattext::trimmed(padded).toString(), whitespace ? QStringLiteral("x") : padded);
}

void tst_CsvFormat::parse_data()
{
    using csvformat::ParseError;
    QTest::addColumn<QString>("text");
    QTest::addColumn<ParseError>("error");
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<QList<QStringList>>("rows");

    const QList<QStringList> none;
    QTest::newRow("empty") << QString() << ParseError::TooFewLines << 0 << none;
    QTest::newRow("one line") << QStringLiteral("a,b") << ParseError::TooFewLines << 0 << none;
    QTest::newRow("only whitespace and breaks") << QStringLiteral(" \n\t\n\u3000\n") << ParseError::TooFewLines << 0 << none;
    QTest::newRow("one line between blank lines") << QStringLiteral("\n\na,b\n\n") << ParseError::TooFewLines << 0 << none;
    QTest::newRow("too many fields") << QStringLiteral("a,b\n1,2,3") << ParseError::TooManyFields << 0 << none;
    QTest::newRow("too many fields late") << QStringLiteral("a,b\n1\n1,2\n,,") << ParseError::TooManyFields << 0 << none;

    QTest::newRow("short line") << QStringLiteral("a,b\n1")
                                << ParseError::None << 2 << QList<QStringList>{{"a", "b"}, {"1"}};
    QTest::newRow("blank line inside") << QStringLiteral("a,b\n\nc,d")
                                       << ParseError::None << 2 << QList<QStringList>{{"a", "b"}, {""}, {"c", "d"}};
    QTest::newRow("quotes are ordinary") << QStringLiteral("h1,h2,h3\nx,\"y,z\"")
                                         << ParseError::None << 3
                                         << QList<QStringList>{{"h1", "h2", "h3"}, {"x", "\"y", "z\""}};
    QTest::newRow("outer blanks trimmed, inner kept") << QStringLiteral("  a ,b \n c , d  \n")
                                                      << ParseError::None << 2
                                                      << QList<QStringList>{{"a ", "b "}, {" c ", " d"}};
    QTest::newRow("empty fields") << QStringLiteral(",\n,")
                                  << ParseError::None << 2 << QList<QStringList>{{"", ""}, {"", ""}};
    QTest::newRow("byte-order mark is no whitespace") << QStringLiteral("\uFEFFa\nb")
                                                      << ParseError::None << 1
                                                      << QList<QStringList>{{QStringLiteral("\uFEFFa")}, {"b"}};
    QTest::newRow("chinese") << QStringLiteral("姓名,年龄\n张三,30")
                             << ParseError::None << 2 << QList<QStringList>{{"姓名", "年龄"}, {"张三", "30"}};
}

void tst_CsvFormat::parse()
{
    QFETCH(QString, text);
    QFETCH(csvformat::ParseError, error);
    QFETCH(int, columnCount);
    QFETCH(QList<QStringList>, rows);

    const csvformat::ParseResult result = csvformat::parse(QStringList(text));
    QCOMPARE(result.error, error);
    QCOMPARE(result.columnCount, columnCount);
    QCOMPARE(rowLists(result.rows), rows);
    QVERIFY(fieldsFoundByOffset(result.rows));
}

void tst_CsvFormat::cellLimit_data()
{
    using csvformat::ParseError;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxCells");
    QTest::addColumn<ParseError>("error");

    const QByteArray table = "a,b\n1,2\n3,4";
    QTest::newRow("exactly at the limit") << table << qint64(6) << ParseError::None;
    QTest::newRow("one cell over") << table << qint64(5) << ParseError::TooManyCells;
    QTest::newRow("a short last line takes a whole row") << QByteArray("a,b\n1,2\n3") << qint64(5)
                                                           << ParseError::TooManyCells;
    QTest::newRow("a blank line inside takes a whole row") << QByteArray("a,b\n\n1,2") << qint64(5)
                                                             << ParseError::TooManyCells;
    QTest::newRow("trimmed blank lines take none") << QByteArray("\n\na,b\n1,2\n3,4\n\n \n") << qint64(6)
                                                     << ParseError::None;
    QTest::newRow("the header alone over") << QByteArray("a,b,c\n1") << qint64(2) << ParseError::TooManyCells;
    QTest::newRow("too wide and past the limit") << QByteArray("a,b\n1,2\n3,4,5") << qint64(5)
                                                 << ParseError::TooManyFields;
    QTest::newRow("too wide within the limit") << QByteArray("a,b\n1,2,3\n4,5") << qint64(6)
                                               << ParseError::TooManyFields;
    QTest::newRow("too wide after the limit is past") << QByteArray("a,b\n1,2\n3,4\n5,6,7") << qint64(5)
                                                      << ParseError::TooManyCells;
}

// The table's cells, rows times columns, are checked against the limit the
// caller gives, whichever pieces the text comes in.
void tst_CsvFormat::cellLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxCells);
    QFETCH(csvformat::ParseError, error);

    for (qsizetype pieceBytes = 1; pieceBytes <= bytes.size(); ++pieceBytes) {
        const csvformat::DecodedText decoded = csvformat::decode(bytes, pieceBytes);
        QCOMPARE(decoded.error, csvformat::DecodeError::None);
        const csvformat::ParseResult parsed = csvformat::parse(decoded.pieces, {}, maxCells);
        QCOMPARE(parsed.error, error);
        QCOMPARE(parsed.rows.isEmpty(), error != csvformat::ParseError::None);
        if (error == csvformat::ParseError::None)
            QCOMPARE(parsed.rows, csvformat::parse(decoded.pieces).rows);
    }
}

void tst_CsvFormat::textBuilder_data()
{
    QTest::addColumn<QVector<QStringList>>("rows");
    QTest::addColumn<QString>("text");

    QTest::newRow("no rows") << QVector<QStringList>{} << QString();
    QTest::newRow("no columns") << QVector<QStringList>{{}, {}, {}} << QStringLiteral("\n\n");
    QTest::newRow("blank for empty cell") << QVector<QStringList>{{"a", "b"}, {"1", " "}} << QStringLiteral("a,b\n1, ");
    QTest::newRow("empty text") << QVector<QStringList>{{"", ""}} << QStringLiteral(",");
    QTest::newRow("comma written unchanged") << QVector<QStringList>{{"x,y"}, {"z"}} << QStringLiteral("x,y\nz");
}

void tst_CsvFormat::textBuilder()
{
    QFETCH(QVector<QStringList>, rows);
    QFETCH(QString, text);
    csvformat::TextBuilder builder;
    for (const QStringList &row : rows) {
        builder.startRow();
        for (const QString &field : row)
            builder.appendField(field);
    }
    QCOMPARE(builder.text().toString(), text);
}

void tst_CsvFormat::inPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("CR LF") << QByteArray("a,b\r\n1,2\r\n3,4\r\n");
    QTest::newRow("lone CR and CR LF") << QByteArray("a,b\r1,2\r\r\n\r3\r");
    QTest::newRow("whitespace-only pieces at both ends")
        << QByteArray(" \n\t\r\n \x0b\na,b\n1,2\n \r\n\xe3\x80\x80\n\n \n");
    QTest::newRow("blank lines inside") << QByteArray("a,b\n \n\n\r\n1,2");
    QTest::newRow("UTF-8") << QStringLiteral("姓名,城市\n张三,北京\n李四,\U0001F600\n").toUtf8();
    QTest::newRow("GBK decided in the last piece") << QByteArray("a,b\n1,2\n3,4\n\xd6\xd0,\xce\xc4\n");
    QTest::newRow("neither UTF-8 nor GBK late") << QByteArray("a,b\n1,2\n\x80\n");
    QTest::newRow("too many fields late") << QByteArray("a,b\n1\n2\n1,2,3\n");
    QTest::newRow("one line between blank ones") << QByteArray("\n\r\n\na,b\n\n\r");
    QTest::newRow("lines longer than a piece") << QByteArray("abcdefghij,k\nl,mnopqrstuvw\n");
}

// Decoding and splitting in small pieces gives what doing it in one does.
void tst_CsvFormat::inPieces()
{
    QFETCH(QByteArray, bytes);

    const csvformat::DecodedText whole = csvformat::decode(bytes);
    QCOMPARE(whole.pieces.size(), whole.error == csvformat::DecodeError::None ? 1 : 0);
    const csvformat::ParseResult wholeParsed = csvformat::parse(whole.pieces);
    for (qsizetype pieceBytes = 1; pieceBytes < bytes.size(); ++pieceBytes) {
        const csvformat::DecodedText pieces = csvformat::decode(bytes, pieceBytes);
        QCOMPARE(pieces.error, whole.error);
        if (whole.error != csvformat::DecodeError::None)
            continue;
        QCOMPARE(pieces.encoding, whole.encoding);
        QVERIFY(pieces.pieces.size() > 1);
        QCOMPARE(pieces.pieces.join(QString()), whole.pieces.first());
        for (int i = 0; i + 1 < pieces.pieces.size(); ++i)
            QVERIFY(pieces.pieces[i].endsWith(QLatin1Char('\n')));

        const csvformat::ParseResult parsed = csvformat::parse(pieces.pieces);
        QCOMPARE(parsed.error, wholeParsed.error);
        QCOMPARE(parsed.rows, wholeParsed.rows);
        QVERIFY(fieldsFoundByOffset(parsed.rows));
        QCOMPARE(parsed.columnCount, wholeParsed.columnCount);
        QCOMPARE(parsed.fieldCount, wholeParsed.fieldCount);
    }
}

void tst_CsvFormat::largeFileOnEveryCore_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<csvformat::Encoding>("encoding");
    QTest::addColumn<csvformat::ParseError>("error");

    // Some 6 MB: more than a large file, so it is decoded and split in
    // pieces side by side, on every core there is.
    QByteArray rows = "编号,姓名,城市\r\n";
    for (int row = 1; row < 300000; ++row)
        rows += QByteArray::number(row) + ",张伟," + (row % 2 ? "北京" : "") + "\r\n";
    const QByteArray gbkLast = "\xd6\xd0,\xce\xc4\n";
    QTest::newRow("UTF-8") << rows << csvformat::Encoding::Utf8 << csvformat::ParseError::None;
    QTest::newRow("GBK in the last line") << rows + gbkLast << csvformat::Encoding::Gbk << csvformat::ParseError::None;
    QTest::newRow("too wide in the last line") << rows + "1,2,3,4\n" << csvformat::Encoding::Utf8
                                               << csvformat::ParseError::TooManyFields;
    QTest::newRow("blank lines at both ends") << QByteArray(3 << 20, '\n') + rows + QByteArray(3 << 20, ' ')
                                              << csvformat::Encoding::Utf8 << csvformat::ParseError::None;
}

// A large file comes out as if it were decoded and split in one piece.
void tst_CsvFormat::largeFileOnEveryCore()
{
    QFETCH(QByteArray, bytes);
    QFETCH(csvformat::Encoding, encoding);
    QFETCH(csvformat::ParseError, error);

    const csvformat::DecodedText decoded = csvformat::decode(bytes);
    QCOMPARE(decoded.error, csvformat::DecodeError::None);
    QCOMPARE(decoded.encoding, encoding);
    if (QThread::idealThreadCount() > 1)
        QVERIFY(decoded.pieces.size() > 1);
    const QString whole = decoded.pieces.join(QString());
    QCOMPARE(whole, encoding == csvformat::Encoding::Utf8 ? *textcodec::decodeUtf8(bytes) : *textcodec::decodeGbk(bytes));

    const csvformat::ParseResult parsed = csvformat::parse(decoded.pieces);
    const csvformat::ParseResult inOne = csvformat::parse(QStringList(whole));
    QCOMPARE(parsed.error, error);
    QCOMPARE(inOne.error, error);
    QCOMPARE(parsed.columnCount, inOne.columnCount);
    QCOMPARE(parsed.fieldCount, inOne.fieldCount);
    QCOMPARE(parsed.rows, inOne.rows);
    QVERIFY(fieldsFoundByOffset(parsed.rows));
}

QTEST_APPLESS_MAIN(tst_CsvFormat)
#include "tst_csvformat.moc"
