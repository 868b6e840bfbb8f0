/*
 * Checks how bytes become rows of fields and how rows become text again. Most checks parse a small
 * file given as a data row and compare the error, the encoding and the fields with expected
 * values; the helpers cut the same bytes into pieces, read the result back through a FieldReader,
 * or build the expected rows with QString::split. The rules tested are that whitespace goes at the
 * two ends of a file but stays inside it, that the first line sets the number of columns, and that
 * the way a file is cut makes no difference to the result.
 */
#include "format/csvformat.h"
#include "support/formattext.h"
#include "support/rowlists.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>

// QTest::addColumn and QFETCH keep their values by meta-type, so both enums have to be declared,
// outside any namespace, before a test uses them.
Q_DECLARE_METATYPE(csvformat::ParseError)
Q_DECLARE_METATYPE(csvformat::Encoding)

namespace {

// The bytes in pieces as a file read a block at a time gives them.
csvformat::FileBytes cutIntoPieces(const QByteArray &bytes, qsizetype pieceBytes, qsizetype blockBytes)
{
    // The cutter is fed in turns: room() gives a place to write and its size, add() says how many
    // bytes were written there, and finish() hands over the pieces.
    csvformat::PieceCutter cutter(bytes.size(), pieceBytes);
    for (qsizetype done = 0; done < bytes.size();) {
        qsizetype room = 0;
        char *into = cutter.room(&room);
        // The smallest of the three limits counts: with blocks of 3 and ample room, 11 bytes go in
        // as 3, 3, 3 and 2. The loop needs room for at least one byte each time, or it would not
        // move on.
        const qsizetype block = std::min({room, blockBytes, bytes.size() - done});
        std::copy_n(bytes.constData() + done, block, into);
        // A cutter that fails gives no pieces at all, which the comparisons in the callers then
        // show as a mismatch.
        if (!cutter.add(block))
            return {};
        done += block;
    }
    csvformat::FileBytes pieces;
    if (!cutter.finish(&pieces))
        return {};
    return pieces;
}

// Every field read back through a FieldReader, row by row.
QList<QStringList> readByFieldReader(const csvformat::Rows &rows)
{
    QList<QStringList> lists;
    csvformat::FieldReader reader(rows);
    for (int row = 0; row < rows.size(); ++row) {
        QStringList fields;
        // A line may have fewer fields than the table has columns, so the count is taken row by
        // row and no field past the end of a line is asked for.
        const int count = formattext::fields(rows, row).size();
        for (int column = 0; column < count; ++column)
            fields.append(reader.text(row, column).toString());
        lists.append(fields);
    }
    return lists;
}

// The rows that QString::split gives for a text already trimmed, with lines
// ending in LF.
QList<QStringList> splitRows(const QString &text)
{
    QList<QStringList> rows;
    // QString::split keeps empty parts, so a blank line becomes one empty field: "a,\n\nb" gives
    // {"a", ""}, {""} and {"b"}.
    for (const QString &line : text.split(QLatin1Char('\n')))
        rows.append(line.split(QLatin1Char(',')));
    return rows;
}

} // namespace

// A slot ending in _data fills the rows for the slot named without it, which QTest then runs once
// for each row.
class tst_CsvFormat : public QObject
{
    Q_OBJECT

private slots:
    void encodingPicked_data();
    void encodingPicked();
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
    void fieldReader_data();
    void fieldReader();
    void largeFileOnEveryCore_data();
    void largeFileOnEveryCore();
};

void tst_CsvFormat::encodingPicked_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<csvformat::ParseError>("error");
    QTest::addColumn<csvformat::Encoding>("encoding");
    QTest::addColumn<QString>("text");

    const auto none = csvformat::ParseError::None;
    const auto utf8 = csvformat::Encoding::Utf8;
    const auto gbk = csvformat::Encoding::Gbk;
    QTest::newRow("UTF-8") << QByteArray("\xe4\xb8\xad") << none << utf8 << QStringLiteral("中");
    // C4 A3 is valid in both; UTF-8 wins only where the whole file is valid UTF-8.
    QTest::newRow("valid in both is UTF-8") << QByteArray("\xc4\xa3") << none << utf8 << QStringLiteral("ģ");
    // D6 opens a two-byte character in UTF-8, but D0 cannot continue one, so the file is not UTF-8
    // and GBK is tried.
    QTest::newRow("GBK") << QByteArray("\xd6\xd0\xce\xc4") << none << gbk << QStringLiteral("中文");
    QTest::newRow("UTF-8 cut off, GBK fits") << QByteArray("a\xd6\xd0") << none << gbk << QStringLiteral("a中");
    // 80 can neither begin a character in UTF-8 nor lead one in GBK. The encoding and text columns
    // are not compared where an error is expected.
    QTest::newRow("neither") << QByteArray("\x80\x80") << csvformat::ParseError::NotText << utf8 << QString();
    // GBK trail bytes start at 40, so the comma (2C) stays a comma. The line then has three fields
    // under a header of two, yet the expected error is NotText: unreadable bytes outrank too many
    // fields.
    QTest::newRow("GBK lead before a comma")
        << QByteArray("\xd6,") << csvformat::ParseError::NotText << utf8 << QString();
}

void tst_CsvFormat::encodingPicked()
{
    QFETCH(QByteArray, field);
    QFETCH(csvformat::ParseError, error);
    QFETCH(csvformat::Encoding, encoding);
    QFETCH(QString, text);

    // The field stands between a header line and ",x", away from both ends of the file, so
    // trimming cannot touch it and the file has the two lines that parse asks for.
    const csvformat::ParseResult parsed = csvformat::parse({QByteArray("h1,h2\r\n") + field + ",x"});
    QCOMPARE(parsed.error, error);
    if (error == csvformat::ParseError::None) {
        QCOMPARE(parsed.rows.encoding(), encoding);
        QCOMPARE(rowLists(parsed.rows), (QList<QStringList>{{"h1", "h2"}, {text, "x"}}));
    }
}

void tst_CsvFormat::trimmedWhitespace_data()
{
    QTest::addColumn<int>("codePoint");
    QTest::addColumn<bool>("whitespace");

    for (int c : {0x09, 0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,  0x85,
                  0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        QTest::addRow("U+%04X", c) << c << true;
    // Several of these lie right beside the whitespace above: 08 and 0E around 09 to 0D, 1B and 21
    // around 1C to 20, 84 before 85, and 200B after 200A.
    for (int c : {0x00, 0x08, 0x0E, 0x1B, 0x21, 0x84, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x4E2D})
        QTest::addRow("U+%04X", c) << c << false;
}

// Trimmed from both ends of a file, in UTF-8 and, where GBK has the
// character, in GBK.
void tst_CsvFormat::trimmedWhitespace()
{
    QFETCH(int, codePoint);
    QFETCH(bool, whitespace);
    // One QChar is enough because the code points listed are all below U+10000.
    const QString c = QString(QChar(codePoint));
    QCOMPARE(csvformat::isTrimmedWhitespace(char32_t(codePoint)), whitespace);

    const QString text = c + QStringLiteral("x\ny") + c;
    // A character that is not whitespace has to stay attached to the outer fields, x and y.
    const QList<QStringList> expected = splitRows(whitespace ? QStringLiteral("x\ny") : text);
    QCOMPARE(rowLists(formattext::parseText(text).rows), expected);
    const std::optional<QByteArray> gbk = formattext::encodeGbk(text, "\n");
    // ASCII characters have the same bytes in both encodings and the file would be taken for
    // UTF-8. From U+0080 on the GBK bytes differ: U+3000 is A1 A1, which UTF-8 does not allow at
    // the start of a character.
    if (gbk && codePoint >= 0x80) {
        const csvformat::ParseResult parsed = csvformat::parse({*gbk});
        QCOMPARE(parsed.rows.encoding(), csvformat::Encoding::Gbk);
        QCOMPARE(rowLists(parsed.rows), expected);
    }
}

// Rows that expect an error also expect no columns and no rows, so a failed parse must not leave a
// partial table behind.
void tst_CsvFormat::parse_data()
{
    using csvformat::ParseError;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ParseError>("error");
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<QList<QStringList>>("rows");

    const QList<QStringList> none;
    QTest::newRow("empty") << QByteArray() << ParseError::TooFewLines << 0 << none;
    QTest::newRow("one line") << QByteArray("a,b") << ParseError::TooFewLines << 0 << none;
    QTest::newRow("only whitespace and breaks")
        << QStringLiteral(" \n\t\r\n\u3000\r").toUtf8() << ParseError::TooFewLines << 0 << none;
    QTest::newRow("one line between blank lines") << QByteArray("\n\na,b\n\n") << ParseError::TooFewLines << 0 << none;
    QTest::newRow("too many fields") << QByteArray("a,b\n1,2,3") << ParseError::TooManyFields << 0 << none;
    // Two commas make three fields even though all of them are empty, and the last line is checked
    // like the others.
    QTest::newRow("too many fields late") << QByteArray("a,b\n1\n1,2\n,,") << ParseError::TooManyFields << 0 << none;

    // The short line keeps its single field; it is not filled up to two.
    QTest::newRow("short line") << QByteArray("a,b\n1") << ParseError::None << 2
                                << QList<QStringList>{{"a", "b"}, {"1"}};
    QTest::newRow("blank line inside") << QByteArray("a,b\n\nc,d") << ParseError::None << 2
                                       << QList<QStringList>{{"a", "b"}, {""}, {"c", "d"}};
    // In "5\\r\\r\\n6" the first CR ends the 5, and the CR LF after it ends a blank line, hence
    // the row {""}.
    QTest::newRow("CR LF, lone CR, LF") << QByteArray("a,b\r\n1,2\r3,4\n5\r\r\n6") << ParseError::None << 2
                                        << QList<QStringList>{{"a", "b"}, {"1", "2"}, {"3", "4"}, {"5"}, {""}, {"6"}};
    QTest::newRow("LF CR is two line ends")
        << QByteArray("a\n\rb") << ParseError::None << 1 << QList<QStringList>{{"a"}, {""}, {"b"}};
    // The quoted comma still separates, so the second line has three fields and the header needs
    // three columns to admit it.
    QTest::newRow("quotes are ordinary") << QByteArray("h1,h2,h3\nx,\"y,z\"") << ParseError::None << 3
                                         << QList<QStringList>{{"h1", "h2", "h3"}, {"x", "\"y", "z\""}};
    // Blanks are taken off before the first field and after the last one of the file. Those around
    // inner commas and line ends belong to their fields.
    QTest::newRow("outer blanks trimmed, inner kept") << QByteArray("  a ,b \r\n c , d  \r\n") << ParseError::None << 2
                                                      << QList<QStringList>{{"a ", "b "}, {" c ", " d"}};
    QTest::newRow("empty fields") << QByteArray(",\n,") << ParseError::None << 2
                                  << QList<QStringList>{{"", ""}, {"", ""}};
    // The literal is split because a hex escape takes every hex digit that follows, and the a
    // would be read as part of \\xbf.
    QTest::newRow("byte-order mark is no whitespace")
        << QByteArray("\xef\xbb\xbf"
                      "a\nb")
        << ParseError::None << 1 << QList<QStringList>{{QStringLiteral("\uFEFFa")}, {"b"}};
    QTest::newRow("chinese") << QStringLiteral("姓名,年龄\n张三,30").toUtf8() << ParseError::None << 2
                             << QList<QStringList>{{"姓名", "年龄"}, {"张三", "30"}};
    // The last line holds just an ideographic space and is trimmed away with the one before it,
    // which leaves two rows.
    QTest::newRow("GBK trimmed of ideographic spaces")
        << QByteArray("\xa1\xa1\xd0\xd5,a\n\xd5\xc5\xa1\xa1\n\xa1\xa1") << ParseError::None << 2
        << QList<QStringList>{{"姓", "a"}, {"张"}};
    // The trail bytes 40 and 4F are ASCII codes as well; they must be read with their lead byte
    // and not as characters of their own.
    QTest::newRow("GBK trail byte like a line end's neighbour")
        << QByteArray("\xd6\xd0,h\r\n\x81\x40,\xfe\x4f") << ParseError::None << 2
        << QList<QStringList>{{"中", "h"}, {"丂", QStringLiteral("\uFA29")}};
}

void tst_CsvFormat::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(csvformat::ParseError, error);
    QFETCH(int, columnCount);
    QFETCH(QList<QStringList>, rows);

    // The shape is asked about once the file is found good, before the rows are made.
    QList<qint64> shape;
    // Builds the callback that parse asks before making rows. It notes the shape and answers as
    // told, so the same code serves the accepting and the refusing run.
    const auto accept = [&shape](bool accepted) {
        return [&shape, accepted](qint64 rowCount, int columns, qint64 fields) {
            shape = {rowCount, columns, fields};
            return accepted;
        };
    };
    const csvformat::ParseResult result = csvformat::parse({bytes}, {}, csvformat::kNoCellLimit, accept(true));
    QCOMPARE(result.error, error);
    QCOMPARE(result.columnCount, columnCount);
    QCOMPARE(rowLists(result.rows), rows);
    QCOMPARE(readByFieldReader(result.rows), rows);
    // Fields actually present are counted, not cells: "a,b\\n1" has 3 fields though its table is 2
    // by 2.
    qint64 fields = 0;
    for (const QStringList &row : rows)
        fields += row.size();
    QCOMPARE(result.fieldCount, fields);
    const QList<qint64> expectedShape{rows.size(), columnCount, fields};
    // For a faulty file the callback must not have been called, so the list is still empty.
    QCOMPARE(shape, error == csvformat::ParseError::None ? expectedShape : QList<qint64>());

    const csvformat::ParseResult refused = csvformat::parse({bytes}, {}, csvformat::kNoCellLimit, accept(false));
    // A refusal shows only for a file that is otherwise good; an error found earlier keeps its own
    // code.
    QCOMPARE(refused.error, error == csvformat::ParseError::None ? csvformat::ParseError::Refused : error);
    QVERIFY(refused.rows.isEmpty());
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
    // Only 5 fields are present, but 3 rows of 2 columns make 6 cells, and cells are what the
    // limit counts.
    QTest::newRow("a short last line takes a whole row")
        << QByteArray("a,b\n1,2\n3") << qint64(5) << ParseError::TooManyCells;
    QTest::newRow("a blank line inside takes a whole row")
        << QByteArray("a,b\n\n1,2") << qint64(5) << ParseError::TooManyCells;
    QTest::newRow("trimmed blank lines take none")
        << QByteArray("\n\na,b\n1,2\n3,4\n\n \n") << qint64(6) << ParseError::None;
    QTest::newRow("the header alone over") << QByteArray("a,b,c\n1") << qint64(2) << ParseError::TooManyCells;
    // The third line is too wide and also brings the table to 6 cells. Within one line, the width
    // error comes first.
    QTest::newRow("too wide and past the limit")
        << QByteArray("a,b\n1,2\n3,4,5") << qint64(5) << ParseError::TooManyFields;
    QTest::newRow("too wide within the limit")
        << QByteArray("a,b\n1,2,3\n4,5") << qint64(6) << ParseError::TooManyFields;
    // Here the third line passes the limit before the wide fourth line is reached, so the earlier
    // line decides the error.
    QTest::newRow("too wide after the limit is past")
        << QByteArray("a,b\n1,2\n3,4\n5,6,7") << qint64(5) << ParseError::TooManyCells;
}

// The table's cells, rows times columns, are checked against the limit the
// caller gives, whichever pieces the file comes in.
void tst_CsvFormat::cellLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxCells);
    QFETCH(csvformat::ParseError, error);

    // Sizes from one byte up to the whole file move the cuts between lines, and the count of cells
    // has to carry over from piece to piece.
    for (qsizetype pieceBytes = 1; pieceBytes <= bytes.size(); ++pieceBytes) {
        const csvformat::ParseResult parsed = csvformat::parse(cutIntoPieces(bytes, pieceBytes, 3), {}, maxCells);
        QCOMPARE(parsed.error, error);
        QCOMPARE(parsed.rows.isEmpty(), error != csvformat::ParseError::None);
    }
}

void tst_CsvFormat::textBuilder_data()
{
    QTest::addColumn<QVector<QStringList>>("rows");
    QTest::addColumn<QString>("text");

    QTest::newRow("no rows") << QVector<QStringList>{} << QString();
    // A line break is written between rows and not after the last, so three rows without fields
    // give two breaks.
    QTest::newRow("no columns") << QVector<QStringList>{{}, {}, {}} << QStringLiteral("\n\n");
    QTest::newRow("blank for empty cell") << QVector<QStringList>{{"a", "b"}, {"1", " "}} << QStringLiteral("a,b\n1, ");
    QTest::newRow("empty text") << QVector<QStringList>{{"", ""}} << QStringLiteral(",");
    // Nothing is quoted, in keeping with the parser, which treats quotes as ordinary characters.
    QTest::newRow("comma written unchanged") << QVector<QStringList>{{"x,y"}, {"z"}} << QStringLiteral("x,y\nz");
}

void tst_CsvFormat::textBuilder()
{
    QFETCH(QVector<QStringList>, rows);
    QFETCH(QString, text);
    csvformat::TextBuilder builder;
    for (const QStringList &row : rows) {
        // startRow has to come before the fields of its row, also for a row that has none.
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
    // After "1,2" and its CR come a CR LF and a lone CR, which make two blank lines before the 3;
    // the final CR is trimmed.
    QTest::newRow("lone CR and CR LF") << QByteArray("a,b\r1,2\r\r\n\r3\r");
    // With small pieces, some hold nothing but whitespace, so trimming has to go on across several
    // pieces from either end.
    QTest::newRow("whitespace-only pieces at both ends")
        << QByteArray(" \n\t\r\n \x0b\na,b\n1,2\n \r\n\xe3\x80\x80\n\n \n");
    QTest::newRow("blank lines inside") << QByteArray("a,b\n \n\n\r\n1,2");
    QTest::newRow("UTF-8") << QStringLiteral("姓名,城市\n张三,北京\n李四,\U0001F600\n").toUtf8();
    // The earlier lines are plain ASCII and fit both encodings; the last one settles the encoding
    // for the whole file.
    QTest::newRow("GBK decided in the last piece") << QByteArray("a,b\n1,2\n3,4\n\xd6\xd0,\xce\xc4\n");
    QTest::newRow("GBK with ideographic spaces at the end") << QByteArray("\xd6\xd0,b\n1\r\n\xa1\xa1\r\n\xa1\xa1");
    QTest::newRow("neither UTF-8 nor GBK late") << QByteArray("a,b\n1,2\n\x80\n");
    QTest::newRow("too many fields late") << QByteArray("a,b\n1\n2\n1,2,3\n");
    QTest::newRow("one line between blank ones") << QByteArray("\n\r\n\na,b\n\n\r");
    // A piece may end only at a line end, so it has to grow past the size asked for until the line
    // is complete.
    QTest::newRow("lines longer than a piece") << QByteArray("abcdefghij,k\nl,mnopqrstuvw\n");
}

// A file cut into pieces of any size, read in blocks of any size, is the
// file: the pieces joined give its bytes, none but the last ends inside a
// line or between CR and LF, and they parse as the whole does.
void tst_CsvFormat::inPieces()
{
    QFETCH(QByteArray, bytes);

    const csvformat::ParseResult whole = csvformat::parse({bytes});
    // Stops short of the full size because more than one piece is expected below.
    for (qsizetype pieceBytes = 1; pieceBytes < bytes.size(); ++pieceBytes) {
        // Blocks of one byte hand CR and LF to the cutter in separate calls, the case in which a
        // pair is most easily torn apart.
        for (qsizetype blockBytes : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(bytes.size())}) {
            const csvformat::FileBytes pieces = cutIntoPieces(bytes, pieceBytes, blockBytes);
            QByteArray joined;
            for (size_t i = 0; i < pieces.size(); ++i) {
                joined += pieces[i];
                if (i + 1 < pieces.size()) {
                    QVERIFY(pieces[i].endsWith('\n') || pieces[i].endsWith('\r'));
                    // A CR LF divided between two pieces would be counted as two line ends and add
                    // a blank row.
                    QVERIFY(!(pieces[i].endsWith('\r') && pieces[i + 1].startsWith('\n')));
                }
            }
            QCOMPARE(joined, bytes);
            QVERIFY(pieces.size() > 1);

            const csvformat::ParseResult parsed = csvformat::parse(pieces);
            // Files with errors take part too: each cut has to give the same error as the whole
            // file.
            QCOMPARE(parsed.error, whole.error);
            QCOMPARE(parsed.rows.encoding(), whole.rows.encoding());
            QCOMPARE(rowLists(parsed.rows), rowLists(whole.rows));
            QCOMPARE(readByFieldReader(parsed.rows), rowLists(whole.rows));
            QCOMPARE(parsed.columnCount, whole.columnCount);
            QCOMPARE(parsed.fieldCount, whole.fieldCount);
        }
    }
}

void tst_CsvFormat::fieldReader_data()
{
    QTest::addColumn<int>("columns");

    for (int columns : {1, 63, 64, 65, 129, 300})
        QTest::addRow("%d columns", columns) << columns;
}

// Fields read in any order, within a row and between rows, are the fields.
void tst_CsvFormat::fieldReader()
{
    QFETCH(int, columns);

    QStringList lines;
    for (int row = 0; row < 3; ++row) {
        QStringList fields;
        // Each text names its row and column, such as "1格5", so a field fetched from the wrong
        // place cannot pass. Columns 3, 10, 17 and so on are empty, to include fields of no
        // length.
        for (int column = 0; column < columns; ++column)
            fields.append(column % 7 == 3 ? QString() : QStringLiteral("%1格%2").arg(row).arg(column));
        lines.append(fields.join(QLatin1Char(',')));
    }
    const QString text = lines.join(QStringLiteral("\r\n"));
    // splitRows knows LF only, so the expected rows are built from the same lines joined without
    // the CR.
    const QList<QStringList> expected = splitRows(lines.join(QLatin1Char('\n')));
    const csvformat::ParseResult parsed = formattext::parseText(text);
    QCOMPARE(parsed.error, csvformat::ParseError::None);

    csvformat::FieldReader reader(parsed.rows);
    // Seeded with the column count, so a failing order of reads comes back on the next run.
    QRandomGenerator random(columns);
    for (int i = 0; i < 4 * columns; ++i) {
        const int row = random.bounded(3);
        const int column = random.bounded(columns);
        QCOMPARE(reader.text(row, column).toString(), expected[row][column]);
        // The same field by its single cell number, counted row by row: with 63 columns, row 2 and
        // column 5 give 131.
        QCOMPARE(reader.cellText(quint32(row * columns + column)).toString(), expected[row][column]);
    }
    // The test precedes the decrement, so the body runs from the last column down to 0 and reads a
    // row strictly backwards.
    for (int column = columns; column-- > 0;)
        QCOMPARE(reader.text(2, column).toString(), expected[2][column]);
}

void tst_CsvFormat::largeFileOnEveryCore_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<csvformat::Encoding>("encoding");
    QTest::addColumn<csvformat::ParseError>("error");

    // Some 6 MB: more than a thread takes at a time, so it is validated
    // and split side by side, on every core there is.
    QByteArray rows = "编号,姓名,城市\r\n";
    // Even rows end in an empty third field, so every line still has three fields while their
    // lengths differ.
    for (int row = 1; row < 300000; ++row)
        rows += QByteArray::number(row) + ",张伟," + (row % 2 ? "北京" : "") + "\r\n";
    const QByteArray gbkLast = "\xd6\xd0,\xce\xc4\n";
    QTest::newRow("UTF-8") << rows << csvformat::Encoding::Utf8 << csvformat::ParseError::None;
    // The names are replaced in a copy, as replace works in place and the other rows need the
    // original. Everything before the last line is then ASCII, so the encoding is settled at the
    // very end of the file.
    QTest::newRow("GBK in the last line")
        << QByteArray(rows).replace("编号,姓名,城市", "a,b,c").replace("张伟", "zw").replace("北京", "bj") + gbkLast
        << csvformat::Encoding::Gbk << csvformat::ParseError::None;
    QTest::newRow("too wide in the last line") << rows + "1,2,3,4\n"
                                               << csvformat::Encoding::Utf8 << csvformat::ParseError::TooManyFields;
    // With pieces of 1 MB, the 3 MB of line feeds fill whole pieces that have to be trimmed away.
    QTest::newRow("blank lines at both ends") << QByteArray(3 << 20, '\n') + rows + QByteArray(3 << 20, ' ')
                                              << csvformat::Encoding::Utf8 << csvformat::ParseError::None;
}

// A large file comes out as QString::split cuts its decoded text, in
// pieces or in one.
void tst_CsvFormat::largeFileOnEveryCore()
{
    QFETCH(QByteArray, bytes);
    QFETCH(csvformat::Encoding, encoding);
    QFETCH(csvformat::ParseError, error);

    // Pieces of 1048576 bytes are filled in blocks of 65536, some 16 to a piece.
    const csvformat::ParseResult inPieces = csvformat::parse(cutIntoPieces(bytes, 1 << 20, 1 << 16));
    const csvformat::ParseResult inOne = csvformat::parse({bytes});
    QCOMPARE(inPieces.error, error);
    QCOMPARE(inOne.error, error);
    if (error != csvformat::ParseError::None)
        return;
    QCOMPARE(inPieces.rows.encoding(), encoding);
    const QString text
        = encoding == csvformat::Encoding::Utf8 ? QString::fromUtf8(bytes) : *formattext::decodeGbk(bytes);
    // Trimming comes first, as parse does it. Replacing CR LF is enough because these files hold
    // no lone CR.
    const QList<QStringList> expected = splitRows(text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(rowLists(inPieces.rows), expected);
    QCOMPARE(rowLists(inOne.rows), expected);
    // The last line of the GBK file has two fields, but the header still sets three columns.
    QCOMPARE(inPieces.columnCount, 3);
}

// The tests need no application object. The moc output is included after the class because the
// class is declared in this source file.
QTEST_APPLESS_MAIN(tst_CsvFormat)
#include "tst_csvformat.moc"
