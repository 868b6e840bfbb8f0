#include "platform/fileio.h"
#include "support/filecontents.h"
#include "support/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void writeRefused_data();
    void writeRefused();
    void pathPastMaxPath_data();
    void pathPastMaxPath();
    void keptWhenSavedOver_data();
    void keptWhenSavedOver();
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
    const bool replaces = ReplaceFileW(longForm(replaced).c_str(), longForm(replacement).c_str(), nullptr, 0,
                                       nullptr, nullptr);
    QFile::remove(replaced);
    QFile::remove(replacement);
    return replaces;
}
#endif

} // namespace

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
    QCOMPARE(QDir(dir.filePath(QStringLiteral("folder"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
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
        return QDir(dir.filePath(folder)).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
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

QTEST_APPLESS_MAIN(tst_FileIo)
#include "tst_fileio.moc"
