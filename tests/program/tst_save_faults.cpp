// Saving over a file while the write fails: the disk fills up, the folder is
// missing or read-only, the process dies. The file at the path stays exactly
// as it was, the user is told, and the grid and the loaded table stay.
#include "window/table.h"

#include "support/stdoutcapture.h"
#include "support/formattext.h"
#include "support/tablesupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

class tst_SaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void failedSaveKeepsFile_data();
    void failedSaveKeepsFile();
    void gbkAfterFullDisk_data();
    void gbkAfterFullDisk();
    void interruptedSaveKeepsFile();
};

namespace {

const QByteArray kOldFile = "old,file\n" + QByteArray(4000, 'o') + ",kept\n";

// A small tmpfs mounted on a folder while it lives; needs root.
class TmpfsMount
{
public:
    TmpfsMount(const QString &path, const QByteArray &options)
        : path(QFile::encodeName(path))
        , options(options)
    {
        mounted = ::geteuid() == 0
            && ::mount("tmpfs", this->path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~TmpfsMount()
    {
        if (mounted && ::umount2(path.constData(), 0) != 0)
            ::umount2(path.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return mounted; }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", path.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       options.constData())
            == 0;
    }

private:
    QByteArray path;
    QByteArray options;
    bool mounted = false;
};

qint64 freeBytes(const QString &path)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

// A table of about this many bytes once saved.
QByteArray tableOfSize(int bytes)
{
    QByteArray text = "name,value,remark\n";
    for (int row = 1; text.size() < bytes; ++row)
        text += "row " + QByteArray::number(row) + "," + QByteArray::number(row * 7) + ",some remark\n";
    return text;
}

// A table of Chinese text that takes about this many bytes in GBK and
// 1.4 times as many in UTF-8: its UTF-8 bytes and its GBK bytes.
QPair<QByteArray, QByteArray> chineseTable(int gbkBytes)
{
    QByteArray utf8 = "姓名,城市";
    QByteArray gbk = "\xd0\xd5\xc3\xfb,\xb3\xc7\xca\xd0";
    while (gbk.size() < gbkBytes) {
        utf8 += "\n张伟,北京";
        gbk += "\n\xd5\xc5\xce\xb0,\xb1\xb1\xbe\xa9";
    }
    return {utf8, gbk};
}

// The open file of the process that lies in the folder, as the process sees
// it: "/folder/#12345 (deleted)" for an unnamed temporary file.
QString openFileIn(qint64 pid, const QString &folder)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(folder + QLatin1Char('/'))) {
            struct stat info;
            // Only once the write has begun.
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &info) == 0 && info.st_size > 0)
                return target;
        }
    }
    return QString();
}

} // namespace

void tst_SaveFaults::cleanup()
{
    QVERIFY(strayWindows().isEmpty());
}

void tst_SaveFaults::failedSaveKeepsFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason"); // the notice says why

    QTest::newRow("disk fills up midway") << "full" << qt_error_string(ENOSPC);
    QTest::newRow("disk already full, small table") << "already full" << qt_error_string(ENOSPC);
    QTest::newRow("read-only filesystem") << "read-only" << qt_error_string(EROFS);
    QTest::newRow("folder does not exist") << "no folder" << QStringLiteral("文件夹不存在");
}

void tst_SaveFaults::failedSaveKeepsFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
    QString path = QDir(folder).filePath(QStringLiteral("table.csv"));
    const QString source = dir.filePath(QStringLiteral("source.csv"));
    writeBytes(source, tableOfSize(1000));

    std::unique_ptr<TmpfsMount> mount;
    if (fault == QLatin1String("no folder")) {
        path = dir.filePath(QStringLiteral("missing/table.csv"));
    } else {
        mount = std::make_unique<TmpfsMount>(folder, fault.endsWith(QLatin1String("full")) ? "size=64k" : "size=1m");
        if (!mount->isMounted())
            QSKIP("Needs root and a kernel that lets it mount a tmpfs here");
        writeBytes(path, kOldFile);
        QCOMPARE(readBytes(path), kOldFile);
    }
    if (fault == QLatin1String("full")) {
        // Leave a few pages free, so that the save starts and runs out midway.
        const qint64 free = freeBytes(folder);
        QVERIFY(free > 16384);
        writeBytes(QDir(folder).filePath(QStringLiteral("filler")), QByteArray(int(free - 12288), 'f'));
        QVERIFY(freeBytes(folder) < 16384);
        writeBytes(source, tableOfSize(int(free)));
    }
    if (fault == QLatin1String("already full")) {
        // Not a page left, and a table smaller than a file's write buffer: none
        // of it reaches the disk, so the new file would be empty.
        const qint64 free = freeBytes(folder);
        writeBytes(QDir(folder).filePath(QStringLiteral("filler")), QByteArray(int(free), 'f'));
        QCOMPARE(freeBytes(folder), qint64(0));
    }
    if (fault == QLatin1String("read-only"))
        QVERIFY(mount->remountReadOnly());
    const QStringList folderBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    Table table;
    table.show();
    QVERIFY(importFile(table, source));
    const csvformat::Rows loaded = table.data;
    QVERIFY(!loaded.isEmpty());
    const QStringList grid = gridContents(table.tableWidget);

    StdoutCapture capture;
    QString title, text;
    QList<ModalScript::Step> answers{steps::acceptFileDialog(path)};
    if (QFileInfo::exists(path))
        answers << steps::acceptMessageBox(nullptr, nullptr); // replace it, says the user
    answers << steps::acceptMessageBox(&title, &text);
    QVERIFY(runMenuCommand(table, QStringLiteral("保存csv文件"), answers));

    QCOMPARE(title, QStringLiteral("提示"));
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(capture.lines(), QStringList{text});
    if (fault == QLatin1String("no folder"))
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
    else
        QCOMPARE(readBytes(path), kOldFile);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), folderBefore);
    QVERIFY(formattext::sameText(table.data, loaded));
    QCOMPARE(gridContents(table.tableWidget), grid);
}

void tst_SaveFaults::gbkAfterFullDisk_data()
{
    QTest::addColumn<int>("gbkPercent"); // of the space left on the disk
    QTest::addColumn<bool>("fits");

    QTest::newRow("GBK fits where UTF-8 did not") << 80 << true;
    QTest::newRow("neither fits") << 110 << false;
}

// A table of Chinese text fills the disk in UTF-8 and is written again in
// GBK, which takes a third less: where that fits the file is saved in GBK
// and the user is told nothing; otherwise the notice says the disk is full.
void tst_SaveFaults::gbkAfterFullDisk()
{
    QFETCH(int, gbkPercent);
    QFETCH(bool, fits);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("target"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
    const QString path = QDir(folder).filePath(QStringLiteral("table.csv"));
    TmpfsMount mount(folder, "size=1m");
    if (!mount.isMounted())
        QSKIP("Needs root and a kernel that lets it mount a tmpfs here");
    writeBytes(path, kOldFile);
    constexpr int kLeft = 256 << 10;
    writeBytes(QDir(folder).filePath(QStringLiteral("filler")), QByteArray(int(freeBytes(folder)) - kLeft, 'f'));
    const qint64 free = freeBytes(folder);
    QVERIFY(free >= kLeft - 4096 && free <= kLeft + 4096);
    const auto [utf8, gbk] = chineseTable(int(free * gbkPercent / 100));
    QVERIFY(utf8.size() > free);

    const QString source = dir.filePath(QStringLiteral("source.csv"));
    writeBytes(source, utf8);
    Table table;
    table.show();
    QVERIFY(importFile(table, source));
    const QStringList grid = gridContents(table.tableWidget);

    StdoutCapture capture;
    QString title, text;
    QList<ModalScript::Step> answers{steps::acceptFileDialog(path),
                                     // replace it, says the user
                                     steps::acceptMessageBox(nullptr, nullptr)};
    if (!fits)
        answers << steps::acceptMessageBox(&title, &text);
    // A notice where none is expected would find no step left and fail the script.
    QVERIFY(runMenuCommand(table, QStringLiteral("保存csv文件"), answers));

    if (fits) {
        QCOMPARE(readBytes(path), gbk);
        QCOMPARE(capture.lines(), QStringList());
    } else {
        QCOMPARE(title, QStringLiteral("提示"));
        QVERIFY2(text.contains(path), qPrintable(text));
        QVERIFY2(text.contains(qt_error_string(ENOSPC)), qPrintable(text));
        QCOMPARE(capture.lines(), QStringList{text});
        QCOMPARE(readBytes(path), kOldFile);
    }
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"filler", "table.csv"}));
    QCOMPARE(gridContents(table.tableWidget), grid);
}

void tst_SaveFaults::interruptedSaveKeepsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QFileInfo(dir.filePath(QStringLiteral("target"))).absoluteFilePath();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
    const QString path = QDir(folder).filePath(QStringLiteral("table.csv"));
    writeBytes(path, kOldFile);

    // Another process saves 64 MiB over the file, the way the editor saves,
    // and is killed once its write is under way: it says so after its first
    // block and writes no more until its standard input closes.
    QProcess writer;
    writer.start(QStringLiteral(WRITEFILE_HELPER), {path, QStringLiteral("64")});
    QVERIFY(writer.waitForStarted(10000));
    while (!writer.canReadLine() && writer.waitForReadyRead(60000)) {}
    QVERIFY2(writer.readLine() == "writing\n", writer.readAllStandardError().constData());
    const QString temporary = openFileIn(writer.processId(), folder);
    writer.kill();
    QVERIFY(writer.waitForFinished(10000));
    QVERIFY2(!temporary.isEmpty(), writer.readAllStandardError().constData());
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readBytes(path), kOldFile);

    // On Linux the new contents go to an unnamed file, which the kernel drops
    // with the process. A filesystem without unnamed files gets a named one,
    // "table.csv.XXXXXX", which outlives the process.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!temporary.endsWith(QLatin1String(" (deleted)"))) {
        QSKIP(qPrintable(QStringLiteral("This filesystem has no unnamed files; the killed save left %1 behind")
                             .arg(entries.join(QLatin1Char(' ')))));
    }
    QCOMPARE(entries, QStringList{"table.csv"});

    // The next save from the editor replaces the file and leaves nothing else.
    const QString source = dir.filePath(QStringLiteral("source.csv"));
    writeBytes(source, "a,b\n1,2");
    Table table;
    table.show();
    QVERIFY(importFile(table, source));
    QVERIFY(saveFile(table, path));
    QCOMPARE(readBytes(path), QByteArray("a,b\n1,2"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"table.csv"});
}

QTEST_MAIN(tst_SaveFaults)
#include "tst_save_faults.moc"
