// A table too large for the memory left is refused with a notice and the
// earlier table stays; the editor never dies of it. The loads run in a
// helper process under an address-space limit, as on a system without
// overcommit, and the helper's own figures check the estimate the refusal
// rests on against what filling the grid really takes.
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
        lines->prepend(QStringLiteral("helper failed: %1 %2; its output:").arg(probe.exitStatus()).arg(probe.exitCode()));
    else
        return true;
    return false;
}

} // namespace

QString tst_MemoryLimit::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void tst_MemoryLimit::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(!writeFile(QStringLiteral("earlier.csv"), "o1,o2,o3\nx,y,z\n").isEmpty());
    QVERIFY(!writeFile(QStringLiteral("large.csv"), table(kRows, 10, "a")).isEmpty());
}

void tst_MemoryLimit::limitedLoad_data()
{
    QTest::addColumn<int>("headroomMb");    // address space left above what is mapped after the earlier load
    QTest::addColumn<QString>("notice");    // a pattern; empty: the table loads

    const QString path = QRegularExpression::escape(dir.filePath(QStringLiteral("large.csv")));
    // 2,000,000 one-character cells: some 12 MB to read, decode and split (4 MB
    // of bytes, then 8 MB of text, which the grid keeps), and some 250 MB for
    // the grid.
    QTest::newRow("the grid does not fit")
        << 150 << QStringLiteral("^表格有 200000 行 × 10 列，载入需要约 \\d+ MB 内存，当前只有 \\d+ MB 可用，无法导入：%1$").arg(path);
    QTest::newRow("memory runs out while reading and splitting")
        << 6 << QStringLiteral("^内存不足，无法导入：%1$").arg(path);
    QTest::newRow("enough memory") << 1500 << QString();
}

void tst_MemoryLimit::limitedLoad()
{
    QFETCH(int, headroomMb);
    QFETCH(QString, notice);

    QStringList lines;
    QVERIFY2(runProbe({QStringLiteral("limit"), dir.filePath(QStringLiteral("earlier.csv")),
                       dir.filePath(QStringLiteral("large.csv")), QString::number(headroomMb)}, &lines),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.contains(QStringLiteral("survived")), qPrintable(lines.join(QLatin1Char('\n'))));
    const QStringList shown = lines.filter(QRegularExpression(QStringLiteral("^notice\t"))).value(0).split(QLatin1Char('\t'));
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
    QVERIFY(lines.contains(QStringLiteral("grid\t2x3\to1|o2|o3/x|y|z")));
    // Called directly, not through the import command, load_data leaves the
    // earlier rows in place.
    QVERIFY(lines.contains(QStringLiteral("loaded\t2")));
}

// The estimate must cover what the grid takes, in resident memory and in
// address space, or a load that passes the check could still fail; and it
// must not ask for much more, or tables that fit would be refused.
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
    QVERIFY2(estimate <= 1.5 * taken, "estimate / taken: " + measured);
}

QTEST_GUILESS_MAIN(tst_MemoryLimit)
#include "tst_memory_limit.moc"
