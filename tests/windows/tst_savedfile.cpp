// What Windows keeps about a file that the editor saves over: its
// attributes (with ARCHIVE set, as on any changed file), its creation time
// and its alternate data streams stay, a program that opens it for a
// moment is waited for, a read-only one is refused at once, and a new file
// is a plain one. Its permissions (ACL) are kept the same way, by ReplaceFileW;
// wine keeps no ACLs on its files, so only Windows shows that.
#include "platform/fileio.h"
#include "platform/filereplace.h"
#include "support/filecontents.h"
#include "support/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <windows.h>

class tst_SavedFile : public QObject
{
    Q_OBJECT

private slots:
    void keepsWhatWindowsKeeps_data();
    void keepsWhatWindowsKeeps();
    void waitsForShortLivedOpener();
    void readOnlyRefused();
    void newFileIsPlain();
    void removedThroughItsHandle_data();
    void removedThroughItsHandle();
};

namespace {

const QByteArray kOld("old,file\r\n");
const QByteArray kNew("名字,城市\r\n安娜,上海\r\n");

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

FILETIME creationTime(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(native(path).c_str(), GetFileExInfoStandard, &data);
    return data.ftCreationTime;
}

// The new file as filereplace opens it, which lets go of the old file held
// the first time putting it in place waits for a refusal to pass, as the
// program that held it would a moment later.
class LetsGoWhenRefused : public filereplace::FileBeside
{
public:
    LetsGoWhenRefused(std::unique_ptr<filereplace::FileBeside> file, HANDLE held, bool *refused)
        : file(std::move(file))
        , held(held)
        , refused(refused)
    {
    }

    bool write(const char *data, qint64 size, filereplace::Failure *failure) override
    {
        return file->write(data, size, failure);
    }
    bool flush(filereplace::Failure *failure) override { return file->flush(failure); }
    bool putInPlace(const filereplace::Waiting &waiting, filereplace::Failure *failure) override
    {
        return file->putInPlace(
            [this, &waiting](filereplace::Reason heldBy, qint64 waitedMs, qint64 longestMs) {
                if (!*refused)
                    CloseHandle(held);
                *refused = true;
                if (waiting)
                    waiting(heldBy, waitedMs, longestMs);
            },
            failure);
    }

private:
    std::unique_ptr<filereplace::FileBeside> file;
    HANDLE held;
    bool *refused;
};

} // namespace

void tst_SavedFile::keepsWhatWindowsKeeps_data()
{
    QTest::addColumn<QString>("kept");
    QTest::newRow("hidden attribute, archive bit cleared by a backup") << "hidden";
    QTest::newRow("creation time") << "creation time";
    QTest::newRow("alternate data stream") << "stream";
}

void tst_SavedFile::keepsWhatWindowsKeeps()
{
    QFETCH(QString, kept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("表格.csv"));
    writeBytes(path, kOld);
    const std::wstring nativePath = native(path);
    // The mark Windows puts on a downloaded file.
    const QString stream = path + QStringLiteral(":Zone.Identifier");
    const QByteArray mark("[ZoneTransfer]\r\nZoneId=3\r\n");
    FILETIME created = {};
    if (kept == QLatin1String("hidden")) {
        // Wine keeps ARCHIVE set whatever it is asked; Windows clears it.
        QVERIFY(SetFileAttributesW(nativePath.c_str(), FILE_ATTRIBUTE_HIDDEN));
        QVERIFY(GetFileAttributesW(nativePath.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    } else if (kept == QLatin1String("creation time")) {
        const HANDLE handle = CreateFileW(nativePath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        QVERIFY(handle != INVALID_HANDLE_VALUE);
        SYSTEMTIME longAgo = {2001, 2, 0, 3, 4, 5, 6, 0};
        SystemTimeToFileTime(&longAgo, &created);
        QVERIFY(SetFileTime(handle, &created, nullptr, nullptr));
        CloseHandle(handle);
        const FILETIME set = creationTime(path);
        if (CompareFileTime(&created, &set) != 0)
            QSKIP("This system keeps no creation time of its own (wine); Windows does");
    } else {
        writeBytes(stream, mark);
        if (readBytes(stream) != mark || QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() != 1)
            QSKIP("This system keeps no alternate data streams (wine makes a file of that name); Windows does");
    }

    QCOMPARE(writeWholeFile(path, kNew), QString());
    QCOMPARE(readBytes(path), kNew);
    if (kept == QLatin1String("hidden")) {
        QCOMPARE(GetFileAttributesW(nativePath.c_str()), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    } else if (kept == QLatin1String("creation time")) {
        const FILETIME after = creationTime(path);
        QCOMPARE(CompareFileTime(&created, &after), 0);
    } else {
        QCOMPARE(readBytes(stream), mark);
    }
    // nothing left beside it
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_SavedFile::waitsForShortLivedOpener()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    writeBytes(path, kOld);
    // As an antivirus scanner or an indexer does: the file is open, shared
    // with nobody, for a moment.
    const HANDLE held = CreateFileW(native(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    bool refused = false;
    fileio::NewFileOptions options;
    options.open = [&](const QString &besidePath, filereplace::Failure *failure) {
        std::unique_ptr<filereplace::FileBeside> beside = filereplace::openBeside(besidePath, failure);
        if (beside)
            beside = std::make_unique<LetsGoWhenRefused>(std::move(beside), held, &refused);
        return beside;
    };
    fileio::NewFile file(path, {}, options);
    QVERIFY(file.write(kNew));
    file.commit();
    if (!refused)
        CloseHandle(held);
    QVERIFY2(refused, "the old file was replaced while another program held it");
    QVERIFY(!file.failed());
    QCOMPARE(readBytes(path), kNew);
}

void tst_SavedFile::readOnlyRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    writeBytes(path, kOld);
    QVERIFY(SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const QString error = writeWholeFile(path, kNew);
    SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    QVERIFY2(error.contains(QStringLiteral("文件是只读的")), qPrintable(error));
    QCOMPARE(readBytes(path), kOld);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_SavedFile::newFileIsPlain()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("new.csv"));
    QCOMPARE(writeWholeFile(path, kNew), QString());
    QCOMPARE(readBytes(path), kNew);
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    QVERIFY(!(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_READONLY)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A new file that is not put in place goes through the handle that made
// it, which was opened with DELETE for that: here the call as the editor
// makes it, and a save left unfinished.
void tst_SavedFile::removedThroughItsHandle_data()
{
    QTest::addColumn<bool>("throughNewFile");
    QTest::newRow("SetFileInformationByHandle, FileDispositionInfo") << false;
    QTest::newRow("a save left unfinished") << true;
}

void tst_SavedFile::removedThroughItsHandle()
{
    QFETCH(bool, throughNewFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    writeBytes(path, kOld);
    if (throughNewFile) {
        fileio::NewFile file(path, {});
        QVERIFY(file.write(kNew));
        QVERIFY(file.allWritten());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    } else {
        const QString made = path + QStringLiteral(".a1B2c3");
        const HANDLE handle = CreateFileW(native(made).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(handle != INVALID_HANDLE_VALUE);
        DWORD written = 0;
        QVERIFY(WriteFile(handle, kNew.constData(), DWORD(kNew.size()), &written, nullptr));
        FILE_DISPOSITION_INFO disposition = {};
        disposition.DeleteFile = TRUE;
        const BOOL set = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
        const DWORD error = GetLastError();
        CloseHandle(handle);
        QVERIFY2(set, qPrintable(QString::number(error)));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("table.csv")});
    QCOMPARE(readBytes(path), kOld);
}

QTEST_GUILESS_MAIN(tst_SavedFile)
#include "tst_savedfile.moc"
