// A table too large for the memory left is refused with a notice and the
// earlier table stays; the editor never dies of it. The loads run in a
// helper process under an address-space limit, as on a system without
// overcommit, and the helper's own figures check the estimate the refusal
// rests on against what filling the grid really takes.
#include "support/filecontents.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class tst_MemoryLimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void limitedLoad_data();
    void limitedLoad();
    void limitedCommand_data();
    void limitedCommand();
    void outOfMemoryInside_data();
    void outOfMemoryInside();
    void estimate_data();
    void estimate();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir;
};

namespace {

constexpr int kRows = 200000;

// rows lines of columns fields, each field `cell`; every other row holds
// only `shortFields` fields when that is not 0.
QByteArray table(int rows, int columns, const QByteArray &cell, int shortFields = 0)
{
    QByteArray line = cell;
    for (int column = 1; column < columns; ++column)
        line += ',' + cell;
    QByteArray shortLine = cell;
    for (int column = 1; column < shortFields; ++column)
        shortLine += ',' + cell;
    QByteArray bytes;
    bytes.reserve(rows * (line.size() + 1));
    for (int row = 0; row < rows; ++row)
        bytes += (shortFields > 0 && row % 2 == 1 ? shortLine : line) + '\n';
    return bytes;
}

// Runs the helper and stores its standard output's lines; false when it did
// not end normally, the lines then saying how far it got.
bool runProbe(const QStringList &arguments, QStringList *lines)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(MEMORYPROBE_HELPER), arguments);
    const bool finished = probe.waitForFinished(120000);
    if (!finished)
        probe.kill();
    *lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!finished)
        lines->prepend(QStringLiteral("helper still running after 120 s; its output so far:"));
    else if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        lines->prepend(
            QStringLiteral("helper failed: %1 %2; its output:").arg(probe.exitStatus()).arg(probe.exitCode()));
    else
        return true;
    return false;
}

} // namespace

QString tst_MemoryLimit::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    return QTest::currentTestFailed() ? QString() : path;
}

void tst_MemoryLimit::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(!writeFile(QStringLiteral("large.csv"), table(kRows, 10, "a")).isEmpty());
}

void tst_MemoryLimit::limitedLoad_data()
{
    // address space left above what is mapped after the earlier load
    QTest::addColumn<int>("headroomMb");
    QTest::addColumn<QString>("notice"); // a pattern; empty: the table loads

    const QString path = QRegularExpression::escape(dir.filePath(QStringLiteral("large.csv")));
    // 2,000,000 one-character cells: 4 MB of bytes to read, which the grid
    // keeps, 1.6 MB of line starts, and for the grid far more than 150 MB
    // (bench/README.md, "Figures behind the tests").
    QTest::newRow("the grid does not fit")
        << 150
        << QStringLiteral("^表格有 200000 行 × 10 列，载入需要约 \\d+ MB 内存，当前只有 \\d+ MB 可用，无法导入：%1$")
               .arg(path);
    // Refused before a byte is read: running out of memory while the file
    // is read and split is tst_allocationfailure's.
    QTest::newRow("the file's bytes do not fit")
        << 3 << QStringLiteral("^文件有 4 MB，载入所需的内存比这还多，当前只有 \\d MB 可用，无法导入：%1$").arg(path);
    QTest::newRow("enough memory") << 1500 << QString();
}

void tst_MemoryLimit::limitedLoad()
{
    QFETCH(int, headroomMb);
    QFETCH(QString, notice);

    QStringList lines;
    QVERIFY2(runProbe({QStringLiteral("limit"), dir.path(), dir.filePath(QStringLiteral("large.csv")),
                       QString::number(headroomMb)},
                      &lines),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(QStringLiteral("survived")), qPrintable(lines.join(QLatin1Char('\n'))));
    const QStringList shown
        = lines.filter(QRegularExpression(QStringLiteral("^notice\t"))).value(0).split(QLatin1Char('\t'));
    QCOMPARE(shown.size(), 3);
    if (notice.isEmpty()) {
        QCOMPARE(shown[1], QString());
        QVERIFY(lines.contains(QStringLiteral("grid\t%1x10\t").arg(kRows)));
        QVERIFY(lines.contains(QStringLiteral("loaded\t%1").arg(kRows)));
        return;
    }
    QCOMPARE(shown[1], QStringLiteral("提示"));
    QVERIFY2(QRegularExpression(notice).match(shown[2]).hasMatch(), qPrintable(shown[2]));
    QVERIFY2(lines.contains(shown[2]), "the notice is also a line on standard output");
    QVERIFY(lines.contains(QStringLiteral("grid\t3x3\to1|o2|o3/x|y|z/p|q|r")));
    // Called directly, not through the import command, load_data leaves the
    // earlier rows in place.
    QVERIFY(lines.contains(QStringLiteral("loaded\t3")));
}

// A command that would need more memory than is left is refused before it
// starts, with a notice saying what it needs and what is left, and leaves
// the table as it was; the program lives on, and a save afterwards writes
// the table shown. Every cell is selected.
void tst_MemoryLimit::limitedCommand_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("headroomMb");
    QTest::addColumn<QString>("notice"); // a pattern; empty: the command runs

    const QString needs = QStringLiteral("需要约 \\d+ MB 内存，当前只有 \\d+ MB 可用，");
    // 2,000,000 cells: each headroom refused is below what its command takes
    // (bench/README.md, "Figures behind the tests"); adding a column or a row
    // allocates the toolkit's table of item pointers anew.
    QTest::newRow("clone every row") << "克隆所选行" << 150 << "^克隆所选行" + needs + "表格未改动。$";
    QTest::newRow("clone every column") << "克隆所选列" << 150 << "^克隆所选列" + needs + "表格未改动。$";
    QTest::newRow("add a column") << "增加空白列" << 16 << "^增加空白列" + needs + "表格未改动。$";
    QTest::newRow("add a row") << "增加空白行" << 16 << "^增加空白行" + needs + "表格未改动。$";
    QTest::newRow("Ctrl+C") << "Ctrl+C" << 12 << "^复制所选区域" + needs + "未复制。$";
    QTest::newRow("clone every row, enough memory") << "克隆所选行" << 1000 << QString();
}

void tst_MemoryLimit::limitedCommand()
{
    QFETCH(QString, entry);
    QFETCH(int, headroomMb);
    QFETCH(QString, notice);

    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    QStringList lines;
    QVERIFY2(runProbe({QStringLiteral("command"), dir.filePath(QStringLiteral("large.csv")),
                       QString::number(headroomMb), entry, saved},
                      &lines),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(QStringLiteral("survived")), qPrintable(lines.join(QLatin1Char('\n'))));
    const auto field = [&lines](const QString &key, int index) {
        return lines.filter(QRegularExpression(QLatin1Char('^') + key + QLatin1Char('\t')))
            .value(0)
            .split(QLatin1Char('\t'))
            .value(index);
    };
    const QString before = field(QStringLiteral("grid before"), 1);
    const QString after = field(QStringLiteral("grid after"), 1);
    QCOMPARE(field(QStringLiteral("saved"), 1), QStringLiteral("yes"));
    const QByteArray file = table(kRows, 10, "a").chopped(1); // the trim drops the last line break
    if (notice.isEmpty()) {
        QCOMPARE(field(QStringLiteral("notice"), 1), QStringLiteral("none"));
        QVERIFY(after.startsWith(QStringLiteral("%1x10 ").arg(2 * kRows)));
        QCOMPARE(readBytes(saved), file + '\n' + file);
        return;
    }
    QCOMPARE(field(QStringLiteral("notice"), 1), QStringLiteral("shown"));
    QCOMPARE(field(QStringLiteral("notice"), 2), QStringLiteral("提示"));
    const QString text = field(QStringLiteral("notice"), 3);
    QVERIFY2(QRegularExpression(notice).match(text).hasMatch(), qPrintable(text));
    QVERIFY2(lines.contains(text), "the notice is also a line on standard output");
    QCOMPARE(after, before);
    QCOMPARE(field(QStringLiteral("clipboard"), 1), QStringLiteral("6")); // "before"
    QCOMPARE(readBytes(saved), file);
}

// Should memory run out inside a grid operation all the same (another
// program took it meanwhile), the operation stops before the grid changes.
void tst_MemoryLimit::outOfMemoryInside_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("headroomMb");
    QTest::addColumn<bool>("runsOut");

    // The copies' 16 MB of pointers fit, the copies themselves do not.
    QTest::newRow("clone rows: copies run out") << "clone rows" << 60 << true;
    QTest::newRow("clone rows: no room for the copies' pointers") << "clone rows" << 8 << true;
    // The new table of pointers has 14.4 MB.
    QTest::newRow("delete a column: no room for the new table of pointers") << "delete a column" << 8 << true;
    QTest::newRow("delete a column: room for the new table of pointers") << "delete a column" << 40 << false;
}

void tst_MemoryLimit::outOfMemoryInside()
{
    QFETCH(QString, operation);
    QFETCH(int, headroomMb);
    QFETCH(bool, runsOut);

    QStringList lines;
    QVERIFY2(runProbe({QStringLiteral("unchecked"), dir.filePath(QStringLiteral("large.csv")),
                       QString::number(headroomMb), operation},
                      &lines),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(QStringLiteral("survived")), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(runsOut ? QStringLiteral("outcome\tout of memory") : QStringLiteral("outcome\tdone")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.contains(runsOut ? QStringLiteral("grid\tunchanged") : QStringLiteral("grid\tchanged")));
}

// The estimate must cover what the grid takes, in resident memory and in
// address space, or a load that passes the check could still fail; and it
// may ask for at most a tenth more, or tables that fit would be refused.
void tst_MemoryLimit::estimate_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("10 columns of one character") << table(kRows, 10, "a");
    QTest::newRow("one column") << table(10 * kRows, 1, "a");
    QTest::newRow("100 columns") << table(kRows / 10, 100, "a");
    QTest::newRow("every other row short") << table(kRows, 10, "a", 2);
    QTest::newRow("long texts") << table(kRows / 4, 10, QByteArray(40, 'x'));
}

void tst_MemoryLimit::estimate()
{
    QFETCH(QByteArray, bytes);

    const QString path = writeFile(QStringLiteral("measured.csv"), bytes);
    QVERIFY(!path.isEmpty());
    QStringList lines;
    QVERIFY2(runProbe({QStringLiteral("grid"), path}, &lines), qPrintable(lines.join(QLatin1Char('\n'))));
    const QStringList figures = lines.value(0).split(QLatin1Char(' '));
    QCOMPARE(figures.size(), 3);
    const double estimate = figures[0].toDouble();
    const double taken = std::max(figures[1].toDouble(), figures[2].toDouble());
    const QByteArray measured = QByteArray::number(estimate / taken, 'f', 2);
    QVERIFY2(estimate >= taken, "estimate / taken: " + measured);
    QVERIFY2(estimate <= 1.1 * taken, "estimate / taken: " + measured);
}

QTEST_GUILESS_MAIN(tst_MemoryLimit)
#include "tst_memory_limit.moc"
