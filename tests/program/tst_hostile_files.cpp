// Files that are not what the editor expects: each one loads correctly or is
// refused with a notice, and a refused one leaves the earlier table as it was.
// Nothing crashes, blocks or runs away with the memory.
#include "window/table.h"

#include "format/csvformat.h"
#include "platform/fileio.h"
#include "support/rowlists.h"
#include "support/stdoutcapture.h"
#include "support/tablesupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_HostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contents_data();
    void contents();
    void specialPaths_data();
    void specialPaths();

private:
    QTemporaryDir dir;
};

namespace {

const QString kTooFewLines = QStringLiteral("你选择的文件内容行数≤1行");

// The earlier table's rows as lists of fields, as its grid shows them.
QList<QStringList> earlierRows()
{
    QList<QStringList> rows;
    for (const QString &row : kEarlierGrid)
        rows << row.split(QLatin1Char('|'));
    return rows;
}

QString undecodable(const QString &path)
{
    return QStringLiteral("文件既不是有效的 UTF-8 文本，也不是有效的 GBK 文本，无法导入：%1").arg(path);
}

QString notRegular(const QString &path)
{
    return QStringLiteral("所选路径不是普通文件，无法导入：%1").arg(path);
}

// The longest line a file may have: 2^30 units, a QString's most, less
// the room of its header.
constexpr qint64 kMaxLineBytes = 1073741760;

QString lineTooLong(const QString &path)
{
    return QStringLiteral("文件中有一行超过 %1 字节，无法导入：%2").arg(kMaxLineBytes).arg(path);
}

// A literal's bytes, NULs included.
template<int N> QByteArray bytesOf(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

// A recipe's file, the rows it loads as and the grid as gridContents shows
// it; no rows and no grid when it is refused.
struct Contents {
    QByteArray bytes;
    QList<QStringList> rows;
    QStringList grid;
};

Contents make(const QString &recipe)
{
    if (recipe == QLatin1String("random bytes")) {
        // Fixed seed: the same bytes on every run.
        QRandomGenerator random(20240611);
        QByteArray bytes(1 << 20, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return {bytes, {}};
    }
    if (recipe == QLatin1String("neither UTF-8 nor GBK"))
        return {QByteArray("a,b\n\x80,\xff\n"), {}};
    if (recipe == QLatin1String("NUL bytes in UTF-8 text")) {
        return {bytesOf("a,\0b\n\0\0,\xe4\xb8\xad\0\n"),
                {{"a", QString(QChar(0)) + "b"}, {QString(2, QChar(0)), QStringLiteral("中") + QChar(0)}},
                {"a|" + QString(QChar(0)) + "b", QString(2, QChar(0)) + QStringLiteral("|中") + QChar(0)}};
    }
    if (recipe == QLatin1String("UTF-8 cut off at the end")) {
        // "名" is E5 90 8D; neither encoding reads the text without its last byte.
        return {QByteArray("\xe5\x90\x8d,b\n1,\xe5\x90"), {}};
    }
    if (recipe == QLatin1String("one line of 100 MB")) {
        QByteArray bytes;
        bytes.reserve(100 << 20);
        while (bytes.size() < (100 << 20))
            bytes += "field,\xe5\x90\x8d ";
        return {bytes, {}};
    }
    if (recipe == QLatin1String("header of 1000000 fields")) {
        QStringList header;
        header.reserve(1000000);
        for (int i = 0; i < 1000000; ++i)
            header << QString::number(i);
        const QStringList row{"first", "second"};
        // Nothing past the short row's end: an empty cell in each column.
        const QString shownRow = QStringLiteral("first|second") + QStringLiteral("|<>").repeated(999998);
        return {(header.join(QLatin1Char(',')) + QStringLiteral("\nfirst,second\n")).toUtf8(),
                {header, row},
                {header.join(QLatin1Char('|')), shownRow}};
    }
    if (recipe == QLatin1String("1000000 blank lines between two rows")) {
        QList<QStringList> rows{{"a", "b"}};
        QStringList grid{"a|b"};
        rows.reserve(1000002);
        grid.reserve(1000002);
        for (int i = 0; i < 1000000; ++i) {
            rows << QStringList{QString()};
            // One field, empty: an item with no text, then an empty cell.
            grid << QStringLiteral("|<>");
        }
        rows << QStringList{"c", "d"};
        grid << QStringLiteral("c|d");
        return {"a,b\n" + QByteArray(1000000, '\n') + "c,d", rows, grid};
    }
    return {};
}

// Loads the path directly. A notice that opens is answered and its title and
// text stored; returns whether one opened.
bool loadAnsweringNotice(Table &table, const QString &path, QString *title, QString *text)
{
    bool shown = false;
    // Generous: a large file is read, decoded and split before the notice opens.
    ModalScript script(60000);
    script.then([&shown, title, text](QWidget *widget) {
        shown = true;
        return steps::acceptMessageBox(title, text)(widget);
    });
    table.load_data(path);
    return shown;
}

} // namespace

void tst_HostileFiles::init()
{
    QVERIFY(dir.isValid());
}

void tst_HostileFiles::cleanup()
{
    QVERIFY(strayWindows().isEmpty());
}

void tst_HostileFiles::contents_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<QString>("notice"); // "undecodable", "too few lines", or empty: it loads

    QTest::newRow("random bytes") << "random bytes"
                                  << "undecodable";
    QTest::newRow("neither UTF-8 nor GBK") << "neither UTF-8 nor GBK"
                                           << "undecodable";
    QTest::newRow("NUL bytes in UTF-8 text") << "NUL bytes in UTF-8 text"
                                             << "";
    QTest::newRow("UTF-8 cut off at the end") << "UTF-8 cut off at the end"
                                              << "undecodable";
    QTest::newRow("one line of 100 MB") << "one line of 100 MB"
                                        << "too few lines";
    QTest::newRow("header of 1000000 fields") << "header of 1000000 fields"
                                              << "";
    QTest::newRow("1000000 blank lines between two rows") << "1000000 blank lines between two rows"
                                                          << "";
}

void tst_HostileFiles::contents()
{
    QFETCH(QString, recipe);
    QFETCH(QString, notice);

    const QString path = dir.filePath(QStringLiteral("hostile.csv"));
    Contents contents = make(recipe);
    writeBytes(path, contents.bytes);
    QCOMPARE(QFileInfo(path).size(), qint64(contents.bytes.size()));
    contents.bytes.clear();

    Table table;
    table.show();
    loadEarlierTable(table, dir.path());
    StdoutCapture capture;
    QString title, text;
    const bool shown = loadAnsweringNotice(table, path, &title, &text);
    QVERIFY2(shown == !notice.isEmpty(), qPrintable(QStringLiteral("notice: ") + text));

    if (notice.isEmpty()) {
        QCOMPARE(capture.lines(), QStringList());
        QCOMPARE(rowLists(table.data), contents.rows);
        QCOMPARE(gridContents(table.tableWidget), contents.grid);
        return;
    }
    QCOMPARE(title, QStringLiteral("提示"));
    if (notice == QLatin1String("undecodable")) {
        QCOMPARE(text, undecodable(path));
        QCOMPARE(capture.lines(), QStringList{text});
    } else {
        QCOMPARE(text, kTooFewLines);
        QCOMPARE(capture.lines(), QStringList());
    }
    QCOMPARE(rowLists(table.data), earlierRows());
    QCOMPARE(gridContents(table.tableWidget), kEarlierGrid);
}

// Paths that are no regular file are refused before they are opened, and so
// is a file too large to read at once. A line too long to decode as one
// piece is refused; one just short enough is read like any other.
void tst_HostileFiles::specialPaths_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO without a writer") << "fifo";
    QTest::newRow("/dev/zero") << "device";
    QTest::newRow("sparse file past 2 GiB, one line") << "sparse past 2 GiB";
    QTest::newRow("sparse file of one line over the piece limit") << "line over limit";
    QTest::newRow("sparse file of one line at the piece limit") << "at limit";
}

void tst_HostileFiles::specialPaths()
{
    QFETCH(QString, kind);

    QString path = dir.filePath(kind);
    QString expected;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(kind));
        expected = notRegular(path);
    } else if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading would wait for a writer forever.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        expected = notRegular(path);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
        expected = notRegular(path);
    } else {
        // Holes only, no disk space used: NUL bytes when read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("sparse past 2 GiB")) {
            // One QByteArray holds no more; the file is one line, too long.
            QVERIFY(file.resize((qint64(1) << 31) + 1));
            expected = lineTooLong(path);
        } else if (kind == QLatin1String("line over limit")) {
            QVERIFY(file.resize(kMaxLineBytes + 1));
            expected = lineTooLong(path);
        } else {
            // Read, decoded and split like any text: one line of NULs.
            QVERIFY(file.resize(kMaxLineBytes));
            expected = kTooFewLines;
        }
    }

    Table table;
    table.show();
    loadEarlierTable(table, dir.path());
    StdoutCapture capture;
    QString title, text;
    QVERIFY(loadAnsweringNotice(table, path, &title, &text));
    QCOMPARE(title, QStringLiteral("提示"));
    QCOMPARE(text, expected);
    QCOMPARE(capture.lines(), expected == kTooFewLines ? QStringList() : QStringList{expected});
    QCOMPARE(rowLists(table.data), earlierRows());
    QCOMPARE(gridContents(table.tableWidget), kEarlierGrid);
}

QTEST_MAIN(tst_HostileFiles)
#include "tst_hostile_files.moc"
