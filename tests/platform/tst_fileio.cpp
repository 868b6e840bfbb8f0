#include "platform/fileio.h"
#include "support/filecontents.h"
#include "support/wholefile.h"
#include "window/notices.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

class tst_FileIo : public QObject
{
    Q_OBJECT

private slots:
    void piecesAreTheFile_data();
    void piecesAreTheFile();
    void changedWhileRead_data();
    void changedWhileRead();
    void sizeRefusedBeforeReading_data();
    void sizeRefusedBeforeReading();
    void writeRefused_data();
    void writeRefused();
    void pathPastMaxPath_data();
    void pathPastMaxPath();
    void keptWhenSavedOver_data();
    void keptWhenSavedOver();
    void systemCodeWorded();
};

namespace {

#ifdef Q_OS_WIN
// Whether ReplaceFileW takes a path past MAX_PATH in its long form, as
// Windows does; wine's moves the old file aside through a buffer of
// MAX_PATH characters.
bool replacesPastMaxPath(const QString &folder)
{
    const QString replaced = folder + QStringLiteral("/replaced");
    const QString replacement = folder + QStringLiteral("/replacement");
    writeBytes(replaced, "1");
    writeBytes(replacement, "2");
    const auto longForm = [](const QString &path) {
        return (QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(path)).toStdWString();
    };
    const bool replaces
        = ReplaceFileW(longForm(replaced).c_str(), longForm(replacement).c_str(), nullptr, 0, nullptr, nullptr);
    QFile::remove(replaced);
    QFile::remove(replacement);
    return replaces;
}
#endif

// What a ChangingFile saw of its reader.
struct Reads {
    int count = 0;
    std::thread::id thread;
};

enum class Change { None, Shrink, Grow, Fail };

// A real file, read through a QFile of its own without a buffer, that
// another program changes once `after` bytes of it have been read: it cuts
// the file to `shrinkTo` bytes, appends a line, or the disk fails the next
// read.
class ChangingFile : public QIODevice
{
public:
    ChangingFile(const QString &path, Change change, qint64 after, qint64 shrinkTo, Reads *reads)
        : file(path)
        , change(change)
        , after(after)
        , shrinkTo(shrinkTo)
        , reads(reads)
    {
    }

    bool openFile()
    {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            setErrorString(file.errorString());
            return false;
        }
        return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return file.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        ++reads->count;
        reads->thread = std::this_thread::get_id();
        if (change != Change::None && !changed && done >= after) {
            changed = true;
            if (change == Change::Fail) {
                setErrorString(QStringLiteral("磁盘出错"));
                return -1;
            }
            QFile other(file.fileName());
            const bool madeChange = change == Change::Shrink
                ? other.resize(shrinkTo)
                : other.open(QIODevice::Append) && other.write("9,9\n") == 4;
            if (!madeChange) {
                setErrorString(QStringLiteral("the test could not change the file: ") + other.errorString());
                return -1;
            }
        }
        const qint64 got = file.read(data, maxSize);
        if (got > 0)
            done += got;
        return got;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile file;
    const Change change;
    const qint64 after;
    const qint64 shrinkTo;
    Reads *const reads;
    qint64 done = 0;
    bool changed = false;
};

fileio::ReadOptions::Opener changingFile(Change change, qint64 after, qint64 shrinkTo, Reads *reads)
{
    return [=](const QString &path, QString *systemMessage) -> std::unique_ptr<QIODevice> {
        auto device = std::make_unique<ChangingFile>(path, change, after, shrinkTo, reads);
        if (!device->openFile()) {
            *systemMessage = device->errorString();
            return nullptr;
        }
        return device;
    };
}

QByteArray joined(const csvformat::FileBytes &pieces)
{
    QByteArray all;
    for (const QByteArray &piece : pieces)
        all += piece;
    return all;
}

// Lines of numbered fields, broken with LF.
QByteArray numberedLines(int count)
{
    QByteArray lines;
    for (int line = 0; line < count; ++line) {
        for (int field = 0; field < 10; ++field)
            lines += QByteArray::number(line * 10 + field) + (field < 9 ? "," : "\n");
    }
    return lines;
}

// Lines all of one length, numbered, broken with LF.
QByteArray evenLines(int count)
{
    QByteArray lines;
    for (int line = 0; line < count; ++line)
        lines += QByteArray::number(line).rightJustified(9, '0') + ",abcdefghi\n";
    return lines;
}

} // namespace

void tst_FileIo::piecesAreTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<int>("minPieces");

    QTest::newRow("empty file") << QByteArray() << 64 << 16 << 0;
    QTest::newRow("one block") << QByteArray("a,b\n1,2\n") << 64 << 20 << 1;
    QTest::newRow("line across a piece's end") << QByteArray("a,b\n1234567890,x\nc,d\n") << 8 << 3 << 2;
    QTest::newRow("CR LF across a block's end") << QByteArray("ab\r\ncd\r\nef") << 3 << 3 << 2;
    QTest::newRow("CR alone at a piece's end") << QByteArray("ab\rcd\ref") << 3 << 3 << 2;
    QTest::newRow("no line end after the last line") << QByteArray("a,b\n1,2") << 4 << 1 << 2;
    // 名字,城市 CR LF 安娜,上海 LF 博,北京, a byte at a time.
    QTest::newRow("GBK file") << QByteArray(
        "\xc3\xfb\xd7\xd6,\xb3\xc7\xca\xd0\r\n\xb0\xb2\xc4\xc8,\xc9\xcf\xba\xa3\n\xb2\xa9,\xb1\xb1\xbe\xa9")
                              << 5 << 1 << 2;
    QTest::newRow("many blocks and pieces") << numberedLines(2000) << 4096 << 1000 << 10;
}

// The pieces, joined, are the file byte for byte, cut after line ends only,
// however the blocks read and the pieces fall on its lines.
void tst_FileIo::piecesAreTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pieceBytes);
    QFETCH(int, blockBytes);
    QFETCH(int, minPieces);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    writeBytes(path, bytes);
    fileio::ReadOptions options;
    options.pieceBytes = pieceBytes;
    options.blockBytes = blockBytes;
    const fileio::ReadResult result = fileio::readFile(path, {}, {}, options);

    QVERIFY(!result.failure.failed());
    QCOMPARE(joined(result.pieces), bytes);
    QVERIFY2(int(result.pieces.size()) >= minPieces, qPrintable(QString::number(result.pieces.size())));
    for (size_t i = 0; i + 1 < result.pieces.size(); ++i) {
        const QByteArray &piece = result.pieces[i];
        const bool afterLineEnd
            = piece.endsWith('\n') || (piece.endsWith('\r') && !result.pieces[i + 1].startsWith('\n'));
        QVERIFY2(afterLineEnd, qPrintable(QStringLiteral("piece %1 ends in the middle of a line").arg(i)));
    }
}

void tst_FileIo::changedWhileRead_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<qint64>("after"); // bytes read before the change
    QTest::addColumn<qint64>("shrinkTo");
    QTest::addColumn<bool>("readError"); // the failure is that, else that the file changed

    QTest::newRow("shrinks after the first block") << int(Change::Shrink) << qint64(100) << qint64(500) << false;
    QTest::newRow("shrinks to what was read") << int(Change::Shrink) << qint64(100) << qint64(100) << false;
    QTest::newRow("loses its last byte") << int(Change::Shrink) << qint64(100) << qint64(1999) << false;
    QTest::newRow("grows after the first block") << int(Change::Grow) << qint64(100) << qint64(0) << false;
    QTest::newRow("grows once its size was read") << int(Change::Grow) << qint64(2000) << qint64(0) << false;
    QTest::newRow("second read fails") << int(Change::Fail) << qint64(100) << qint64(0) << true;
}

// A file that another program changes while it is read, or whose read
// fails partway, gives no pieces but a notice: a part of it would pass for
// the whole table.
void tst_FileIo::changedWhileRead()
{
    QFETCH(int, change);
    QFETCH(qint64, after);
    QFETCH(qint64, shrinkTo);
    QFETCH(bool, readError);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    const QByteArray bytes = evenLines(100);
    QCOMPARE(bytes.size(), 2000);
    writeBytes(path, bytes);
    Reads reads;
    fileio::ReadOptions options;
    options.open = changingFile(Change(change), after, shrinkTo, &reads);
    options.pieceBytes = 300;
    options.blockBytes = 100;
    const fileio::ReadResult result = fileio::readFile(path, {}, {}, options);

    using Reason = fileio::ReadFailure::Reason;
    QCOMPARE(result.failure.reason, readError ? Reason::ReadError : Reason::Changed);
    QCOMPARE(result.failure.systemMessage, readError ? QStringLiteral("磁盘出错") : QString());
    QVERIFY(result.pieces.empty());
    QVERIFY(reads.count > 1);
}

void tst_FileIo::sizeRefusedBeforeReading_data()
{
    QTest::addColumn<bool>("refused");

    QTest::newRow("refused") << true;
    QTest::newRow("accepted") << false;
}

// The size is asked about once the file is open and before anything is
// read; a refusal is the notice, and the file is never read.
void tst_FileIo::sizeRefusedBeforeReading()
{
    QFETCH(bool, refused);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    const QByteArray bytes = numberedLines(3);
    writeBytes(path, bytes);
    Reads reads;
    int readsWhenAsked = -1;
    qint64 askedSize = -1;
    fileio::ReadOptions options;
    options.open = changingFile(Change::None, 0, 0, &reads);
    options.blockBytes = 16;
    const fileio::ReadResult result = fileio::readFile(
        path,
        [&](qint64 size) {
            askedSize = size;
            readsWhenAsked = reads.count;
            return refused;
        },
        {}, options);

    QCOMPARE(askedSize, qint64(bytes.size()));
    QCOMPARE(readsWhenAsked, 0);
    QCOMPARE(result.failure.reason,
             refused ? fileio::ReadFailure::Reason::SizeRefused : fileio::ReadFailure::Reason::None);
    if (!refused) {
        QCOMPARE(joined(result.pieces), bytes);
        QVERIFY(reads.count > 1);
        // Every read is made off the calling thread, which serves the window.
        QVERIFY(reads.thread != std::this_thread::get_id());
    } else {
        QVERIFY(result.pieces.empty());
        QCOMPARE(reads.count, 0);
    }
}

void tst_FileIo::writeRefused_data()
{
    QTest::addColumn<QString>("target"); // relative to a fresh folder holding "folder/inside.csv"

    QTest::newRow("path is a folder") << "folder";
    QTest::newRow("folder does not exist") << "missing/table.csv";
}

// The Qt save dialog opens a folder instead of choosing it, so a folder as
// the target only reaches the writer from here.
void tst_FileIo::writeRefused()
{
    QFETCH(QString, target);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString inside = dir.filePath(QStringLiteral("folder/inside.csv"));
    QFile file(inside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const QString path = dir.filePath(target);
    const bool wasFolder = QFileInfo(path).isDir();

    const QString error = writeWholeFile(path, "a,b\n1,2");
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(QFileInfo(path).isDir(), wasFolder);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"folder"});
    QCOMPARE(
        QDir(dir.filePath(QStringLiteral("folder"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"inside.csv"});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
}

void tst_FileIo::pathPastMaxPath_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("new file") << false;
    QTest::newRow("over a file") << true;
}

// Past MAX_PATH (260 characters) Windows takes a path only in its long
// form, which Qt gives its own calls and the save must give those that put
// the file in place.
void tst_FileIo::pathPastMaxPath()
{
    QFETCH(bool, fileThere);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    while (folder.size() < 300)
        folder += QStringLiteral("/一个相当长的文件夹名字 with a rather long name");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/table.csv");
    if (fileThere) {
        writeBytes(path, "old,file");
#ifdef Q_OS_WIN
        if (!replacesPastMaxPath(folder))
            QSKIP("This system's ReplaceFileW takes no path past MAX_PATH (wine); Windows' does in the long form");
#endif
    }

    QCOMPARE(writeWholeFile(path, "a,b\r\n1,2"), QString());
    QCOMPARE(readBytes(path), QByteArray("a,b\r\n1,2"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"table.csv"});
}

void tst_FileIo::keptWhenSavedOver_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("through"); // how the path reaches "target/table.csv"

    QTest::newRow("owner only") << 0600 << "";
    QTest::newRow("executable, group reads") << 0750 << "";
    QTest::newRow("more than the umask gives") << 0666 << "";
    QTest::newRow("link beside the file") << 0640 << "relative link";
    QTest::newRow("link in another folder") << 0640 << "absolute link";
    QTest::newRow("link to a link") << 0640 << "link to link";
}

// Saving over a file keeps its mode, and saving through a symbolic link
// writes the file it leads to and keeps the link. Windows keeps what it
// keeps per file in its own way (tests/windows/tst_savedfile.cpp).
void tst_FileIo::keptWhenSavedOver()
{
#ifdef Q_OS_WIN
    QSKIP("Unix modes and symbolic links");
#else
    QFETCH(int, mode);
    QFETCH(QString, through);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("links")));
    const QString target = dir.filePath(QStringLiteral("target/table.csv"));
    writeBytes(target, "old,file");
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);

    QString path = target;
    QStringList links; // each link and where it leads
    if (through == QLatin1String("relative link")) {
        path = dir.filePath(QStringLiteral("target/link.csv"));
        links << path << QStringLiteral("table.csv");
    } else if (through == QLatin1String("absolute link")) {
        path = dir.filePath(QStringLiteral("links/link.csv"));
        links << path << target;
    } else if (through == QLatin1String("link to link")) {
        path = dir.filePath(QStringLiteral("links/outer.csv"));
        const QString inner = dir.filePath(QStringLiteral("target/inner.csv"));
        links << path << inner << inner << QStringLiteral("table.csv");
    }
    for (int i = 0; i < links.size(); i += 2)
        QVERIFY(QFile::link(links[i + 1], links[i]));
    const auto entries = [&](const QString &folder) {
        return QDir(dir.filePath(folder))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList targetFolder = entries(QStringLiteral("target"));
    const QStringList linkFolder = entries(QStringLiteral("links"));

    QCOMPARE(writeWholeFile(path, "a,b\n1,2"), QString());
    QCOMPARE(readBytes(target), QByteArray("a,b\n1,2"));
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(int(info.st_mode & 07777), mode);
    for (int i = 0; i < links.size(); i += 2) {
        QCOMPARE(::lstat(QFile::encodeName(links[i]).constData(), &info), 0);
        QVERIFY2(S_ISLNK(info.st_mode), qPrintable(links[i]));
        const QByteArray leadsTo = QFile::encodeName(links[i + 1]);
        QByteArray read(leadsTo.size() + 1, '\0');
        QCOMPARE(::readlink(QFile::encodeName(links[i]).constData(), read.data(), size_t(read.size())),
                 ssize_t(leadsTo.size()));
        QCOMPARE(read.left(leadsTo.size()), leadsTo);
    }
    QCOMPARE(entries(QStringLiteral("target")), targetFolder);
    QCOMPARE(entries(QStringLiteral("links")), linkFolder);
#endif
}

// A failure that carries only the system's code is told in the system's
// words for it, with the code.
void tst_FileIo::systemCodeWorded()
{
    filereplace::Failure failure;
    failure.step = filereplace::Step::Place;
    failure.reason = filereplace::Reason::System;
#ifdef Q_OS_WIN
    failure.systemCode = ERROR_FILE_NOT_FOUND;
    wchar_t words[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, failure.systemCode, 0, words,
                   512, nullptr);
    const QString expected = QString::fromWCharArray(words).trimmed();
#else
    failure.systemCode = ENOENT;
    const QString expected = QString::fromLocal8Bit(std::strerror(ENOENT));
#endif
    const QString notice = notices::saveFailure(QStringLiteral("表.csv"), failure);
    QVERIFY(!expected.isEmpty());
    QVERIFY2(notice.contains(expected), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("系统错误代码 %1").arg(failure.systemCode)), qPrintable(notice));
}

QTEST_APPLESS_MAIN(tst_FileIo)
#include "tst_fileio.moc"
