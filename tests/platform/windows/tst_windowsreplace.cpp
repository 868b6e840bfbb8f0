// Writing a saved file and putting it in place with Windows' file calls,
// driven against a model of what Microsoft documents them to do (wine does
// not do it all): whatever fails, the path keeps the old bytes or gets the
// new ones, or the new ones stay beside it under a name that the notice
// gives; the new file is on the disk before it takes the path's name, is
// written through the handle that made it, and is never left behind
// unnamed; the notice says which file another program held; and none of
// it runs on the thread that serves the window.
#include "platform/fileio.h"
#include "platform/windows/windowsreplace.h"
#include "window/notices.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace windowsreplace;

class tst_WindowsReplace : public QObject
{
    Q_OBJECT

private slots:
    void putInPlace_data();
    void putInPlace();
    void placedOver_data();
    void placedOver();
    void newFile_data();
    void newFile();
    void servedWhileTheDiskWaits();
    void longPathForm_data();
    void longPathForm();
};

namespace {

// The path as the calls get it, and as the user chose it.
const QString kPath = QStringLiteral("\\\\?\\C:\\表格\\table.csv");
const QString kShownPath = QStringLiteral("C:/表格/table.csv");
const QString kNew = kPath + QStringLiteral(".a1B2c3");
const QString kOldMovedAside = QStringLiteral("\\\\?\\C:\\表格\\~rf1a2b.tmp");
// The file a symbolic link at the path leads to.
const QString kLinked = QStringLiteral("\\\\?\\D:\\数据\\table.csv");
// What the user sets that SetFileAttributesW is documented to take.
constexpr quint32 kUser = kHiddenAttribute | kSystemAttribute | kNotContentIndexedAttribute;
constexpr quint32 kDocumented
    = kUser | kReadOnlyAttribute | kArchiveAttribute | kNormalAttribute | kTemporaryAttribute | kOfflineAttribute;
const QByteArray kOldBytes("old,file\r\n");
const QByteArray kNewBytes("名字,城市\r\n安娜,上海\r\n");
constexpr quint32 kIoDevice = 1117;
constexpr int kEvery = -1;

// The files, held in memory, and what the calls do to them as documented.
// Time passes only in pauses. Another program may hold the old file open
// without sharing its deletion (as Excel does), and a scanner or indexer
// the new one, sharing reading but neither writing nor deletion, which
// refuses a second handle for writing; one that shares the old file's
// deletion keeps a rename from replacing it (ERROR_ACCESS_DENIED). A
// folder may refuse DeleteFileW while a handle opened with DELETE still
// removes its file. ReplaceFileW opens the new file sharing nothing; it
// gives the replacement the replaced file's attributes whole, and moves
// the replaced file to the backup name when one is given. A symbolic link
// at the path is a file of its own that leads to another.
class Model : public Files
{
public:
    struct File {
        QByteArray bytes;
        quint32 attributes = kNormalAttribute;
        bool onDisk = true; // flushed, or written long ago
    };

    QMap<QString, File> files;
    QMap<Handle, QString> handles;
    QMap<QString, QString> links; // symbolic link, the file it leads to
    QStringList disposed;         // gone once their handle closes
    QString oldFile = kPath;
    QStringList created;
    qint64 now = 0;
    quint32 replaceFails = kSuccess;
    int replaceTimes = 0; // how many calls fail so; kEvery: all
    quint32 moveFails = kSuccess;
    int moveTimes = 0;
    quint32 createFails = kSuccess;
    int createTimes = 0;
    quint32 writeFails = kSuccess;
    quint32 flushFails = kSuccess;
    quint32 closeFails = kSuccess;
    qint64 oldHeldUntil = 0;
    qint64 newHeldUntil = 0;
    qint64 oldSharedUntil = 0; // open, sharing its deletion
    quint32 setAttributesFails = kSuccess;
    int setAttributesTimes = 0;
    bool deleteByNameRefused = false;
    quint32 setWith = 0;           // every attribute SetFileAttributesW was given
    std::function<void()> onFlush; // called as the new file is flushed
    std::function<void()> onPause; // called as the steps pause

    bool placedBeforeFlush = false;
    int calls = 0;

    quint32 create(const QString &path, Handle *handle) override
    {
        ++calls;
        if (files.contains(path))
            return kFileExists;
        if (fails(createTimes))
            return createFails;
        files[path] = {QByteArray(), kArchiveAttribute, false};
        created.append(path);
        *handle = Handle(handles.size() + 100);
        handles[*handle] = path;
        return kSuccess;
    }
    quint32 write(Handle handle, const char *data, qint64 size) override
    {
        ++calls;
        if (!handles.contains(handle))
            return kInvalidHandle;
        if (writeFails != kSuccess)
            return writeFails;
        File &file = files[handles[handle]];
        file.bytes.append(data, int(size));
        file.onDisk = false;
        return kSuccess;
    }
    quint32 flush(Handle handle) override
    {
        ++calls;
        if (!handles.contains(handle))
            return kInvalidHandle;
        if (onFlush)
            onFlush();
        if (flushFails != kSuccess)
            return flushFails;
        files[handles[handle]].onDisk = true;
        return kSuccess;
    }
    quint32 close(Handle handle) override
    {
        ++calls;
        const QString path = handles.value(handle);
        [&] { QVERIFY(handles.remove(handle) == 1); }();
        if (disposed.removeAll(path) > 0)
            files.remove(path);
        return closeFails;
    }
    quint32 removeOpen(Handle handle) override
    {
        ++calls;
        if (!handles.contains(handle))
            return kInvalidHandle;
        disposed.append(handles[handle]);
        return kSuccess;
    }
    bool attributes(const QString &path, quint32 *attributes) override
    {
        ++calls;
        if (!files.contains(path))
            return false;
        *attributes = files[path].attributes;
        return true;
    }
    quint32 setAttributes(const QString &path, quint32 attributes) override
    {
        ++calls;
        setWith |= attributes;
        if (!files.contains(path))
            return kFileNotFound;
        if (fails(setAttributesTimes))
            return setAttributesFails;
        files[path].attributes = attributes;
        return kSuccess;
    }
    quint32 openForDelete(const QString &path) override
    {
        ++calls;
        if (!files.contains(links.value(path, path)))
            return kFileNotFound;
        return held(links.value(path, path)) ? kSharingViolation : kSuccess;
    }
    quint32 replace(const QString &replaced, const QString &replacement, const QString &backup) override
    {
        ++calls;
        if (!files.contains(replaced) || !files.contains(replacement))
            return kFileNotFound;
        if (held(replaced) || held(replacement) || open(replacement))
            return kSharingViolation;
        if (files[replaced].attributes & kReadOnlyAttribute)
            return kAccessDenied;
        if (fails(replaceTimes)) {
            switch (replaceFails) {
            // with a backup both keep their names; without, the replaced file is gone
            case kUnableToMoveReplacement:
                if (backup.isEmpty())
                    files.remove(replaced);
                break;
            // the replaced file at the backup name, else under one of Windows'
            case kUnableToMoveReplacement2:
                files[replacement].attributes = files[replaced].attributes;
                files[backup.isEmpty() ? kOldMovedAside : backup] = files.take(replaced);
                break;
            default: // both keep their names
                break;
            }
            return replaceFails;
        }
        placedBeforeFlush |= !files[replacement].onDisk;
        File file = files.take(replacement);
        file.attributes = files[replaced].attributes;
        if (!backup.isEmpty())
            files[backup] = files[replaced];
        files[replaced] = file;
        return kSuccess;
    }
    quint32 move(const QString &from, const QString &to, bool replaceExisting) override
    {
        ++calls;
        if (!files.contains(from))
            return kFileNotFound;
        if (files.contains(to) && !replaceExisting)
            return kAlreadyExists;
        if (held(from) || held(to) || open(from))
            return kSharingViolation;
        if (files.contains(to) && (files[to].attributes & kReadOnlyAttribute))
            return kAccessDenied;
        if (files.contains(to) && to == oldFile && now < oldSharedUntil)
            return kAccessDenied;
        if (fails(moveTimes))
            return moveFails;
        placedBeforeFlush |= !files[from].onDisk;
        files[to] = files.take(from); // over a link, the link itself
        links.remove(to);
        return kSuccess;
    }
    quint32 linkTarget(const QString &path, QString *target) override
    {
        ++calls;
        target->clear();
        if (!files.contains(path))
            return kFileNotFound;
        if (!links.contains(path))
            return kSuccess;
        if (!files.contains(links[path]))
            return kFileNotFound;
        *target = links[path];
        return kSuccess;
    }
    quint32 remove(const QString &path) override
    {
        ++calls;
        if (!files.contains(path))
            return kFileNotFound;
        if (deleteByNameRefused)
            return kAccessDenied;
        if (held(path) || open(path))
            return kSharingViolation;
        files.remove(path);
        return kSuccess;
    }
    void pause(int ms) override
    {
        ++calls;
        now += ms;
        if (onPause)
            onPause();
    }

    QByteArray bytes(const QString &path) const { return files.value(path).bytes; }
    // The files beside the path that are the editor's: the new file or
    // files left behind. The old file moved aside under Windows' own name
    // stays, as ReplaceFileW leaves it.
    QStringList beside() const
    {
        QStringList names = files.keys();
        names.removeAll(kPath);
        names.removeAll(kOldMovedAside);
        names.removeAll(kLinked);
        return names;
    }

private:
    static constexpr quint32 kInvalidHandle = 6;

    // Every file but the old one is the editor's new file.
    bool held(const QString &path) const
    {
        if (path == oldFile)
            return now < oldHeldUntil;
        return (path == kNew || created.contains(path)) && now < newHeldUntil;
    }
    bool open(const QString &path) const { return handles.values().contains(path); }
    static bool fails(int &times)
    {
        if (times == 0)
            return false;
        if (times > 0)
            --times;
        return true;
    }
};

} // namespace

void tst_WindowsReplace::putInPlace_data()
{
    QTest::addColumn<bool>("oldThere");
    QTest::addColumn<quint32>("oldAttributes");
    QTest::addColumn<quint32>("replaceFails"); // the code ReplaceFileW fails with,
    QTest::addColumn<int>("replaceTimes");     // this many times
    QTest::addColumn<quint32>("moveFails");    // the same for MoveFileExW
    QTest::addColumn<int>("moveTimes");
    QTest::addColumn<qint64>("oldHeldMs"); // another program holds the old file this long
    QTest::addColumn<qint64>("newHeldMs"); // a scanner holds the new file this long
    QTest::addColumn<qint64>("size");
    // afterwards: "old" (as before), "new", or "kept" beside it
    QTest::addColumn<QString>("atPath");
    QTest::addColumn<bool>("waits");   // whether it waited for anything
    QTest::addColumn<QString>("says"); // part of the notice; none when placed

    const qint64 kSmall = 1000;
    const qint64 kLarge = qint64(500) << 20;
    const qint64 kLong = 10000000;
    const quint32 k0 = kSuccess;
    const quint32 kHidden = kHiddenAttribute;
    const quint32 kHiddenArchived = kHiddenAttribute | kArchiveAttribute;
    QTest::newRow("nothing at the path") << false << k0 << k0 << 0 << k0 << 0 << 0ll << 0ll << kSmall << "new" << false
                                         << "";
    QTest::newRow("old file replaced") << true << kHidden << k0 << 0 << k0 << 0 << 0ll << 0ll << kSmall << "new"
                                       << false << "";
    QTest::newRow("old file with what the user set, archived, replaced")
        << true << (kUser | kArchiveAttribute) << k0 << 0 << k0 << 0 << 0ll << 0ll << kSmall << "new" << false << "";
    QTest::newRow("old file read-only") << true << (kHidden | kReadOnlyAttribute) << k0 << 0 << k0 << 0 << 0ll << 0ll
                                        << kSmall << "old" << false << "文件是只读的";
    QTest::newRow("replace denied") << true << kHidden << quint32(kAccessDenied) << kEvery << k0 << 0 << 0ll << 0ll
                                    << kSmall << "old" << false << "没有写入权限";
    QTest::newRow("replace not supported: renamed over the old file")
        << true << kHidden << quint32(kNotSupported) << kEvery << k0 << 0 << 0ll << 0ll << kSmall << "new" << false
        << "";
    QTest::newRow("replace an invalid function: renamed over the old file")
        << true << kHiddenArchived << quint32(kInvalidFunction) << kEvery << k0 << 0 << 0ll << 0ll << kSmall << "new"
        << false << "";
    QTest::newRow("replace an invalid parameter: renamed over the old file")
        << true << (kUser | kArchiveAttribute) << quint32(kInvalidParameter) << kEvery << k0 << 0 << 0ll << 0ll
        << kSmall << "new" << false << "";
    QTest::newRow("replace not supported, rename refused a while")
        << true << kHidden << quint32(kNotSupported) << kEvery << quint32(kSharingViolation) << 5 << 0ll << 0ll
        << kSmall << "new" << true << "";
    QTest::newRow("replace not supported, old file held open")
        << true << kHidden << quint32(kNotSupported) << kEvery << k0 << 0 << kLong << 0ll << kSmall << "old" << true
        << "例如 Excel";
    QTest::newRow("replacement not moved, both keep their names, renamed over the old file")
        << true << kHidden << quint32(kUnableToMoveReplacement) << 1 << k0 << 0 << 0ll << 0ll << kSmall << "new"
        << false << "";
    QTest::newRow("replacement not moved, rename refused a while")
        << true << kHidden << quint32(kUnableToMoveReplacement) << 1 << quint32(kSharingViolation) << 5 << 0ll << 0ll
        << kSmall << "new" << true << "";
    QTest::newRow("replacement not moved, rename always fails: the old file stays")
        << true << kHidden << quint32(kUnableToMoveReplacement) << 1 << kIoDevice << kEvery << 0ll << 0ll << kSmall
        << "old" << false << "系统错误代码 1117";
    QTest::newRow("replacement not moved (_2), old at the backup name, renamed")
        << true << kHidden << quint32(kUnableToMoveReplacement2) << 1 << k0 << 0 << 0ll << 0ll << kSmall << "new"
        << false << "";
    QTest::newRow("replacement not moved (_2), old at the backup name, rename always fails")
        << true << kHidden << quint32(kUnableToMoveReplacement2) << 1 << quint32(kInvalidParameter) << kEvery << 0ll
        << 0ll << kSmall << "kept" << false << "已改名为";
    QTest::newRow("replaced file not removed, twice") << true << kHidden << quint32(kUnableToRemoveReplaced) << 2 << k0
                                                      << 0 << 0ll << 0ll << kSmall << "new" << true << "";
    QTest::newRow("replaced file never removed") << true << kHidden << quint32(kUnableToRemoveReplaced) << kEvery << k0
                                                 << 0 << 0ll << 0ll << kSmall << "old" << true << "例如 Excel";
    QTest::newRow("old file mapped by another program for a moment")
        << true << kHidden << quint32(kUserMappedFile) << 3 << k0 << 0 << 0ll << 0ll << kSmall << "new" << true << "";
    QTest::newRow("replace fails otherwise") << true << kHidden << kIoDevice << kEvery << k0 << 0 << 0ll << 0ll
                                             << kSmall << "old" << false << "系统错误代码 1117";
    QTest::newRow("old file held for a moment")
        << true << kHidden << k0 << 0 << k0 << 0 << 300ll << 0ll << kSmall << "new" << true << "";
    QTest::newRow("old file held open") << true << kHidden << k0 << 0 << k0 << 0 << kLong << 0ll << kSmall << "old"
                                        << true << "例如 Excel";
    QTest::newRow("old file held for a moment, then the new one scanned for 1.5 s")
        << true << kHidden << k0 << 0 << k0 << 0 << 300ll << 1500ll << kSmall << "new" << true << "";
    QTest::newRow("old file held open, and the new one too: left behind")
        << true << kHidden << k0 << 0 << k0 << 0 << kLong << kLong << kSmall << "old" << true << "未能删除";
    QTest::newRow("new file of 500 MB scanned for 10 s")
        << true << kHidden << k0 << 0 << k0 << 0 << 0ll << 10000ll << kLarge << "new" << true << "";
    QTest::newRow("new file of 500 MB, nothing at the path, scanned for 10 s")
        << false << k0 << k0 << 0 << k0 << 0 << 0ll << 10000ll << kLarge << "new" << true << "";
    QTest::newRow("small new file held for 10 s")
        << true << kHidden << k0 << 0 << k0 << 0 << 0ll << 10000ll << kSmall << "old" << true << "杀毒软件或同步程序";
}

void tst_WindowsReplace::putInPlace()
{
    QFETCH(bool, oldThere);
    QFETCH(quint32, oldAttributes);
    QFETCH(quint32, replaceFails);
    QFETCH(int, replaceTimes);
    QFETCH(quint32, moveFails);
    QFETCH(int, moveTimes);
    QFETCH(qint64, oldHeldMs);
    QFETCH(qint64, newHeldMs);
    QFETCH(qint64, size);
    QFETCH(QString, atPath);
    QFETCH(bool, waits);
    QFETCH(QString, says);

    Model model;
    if (oldThere)
        model.files[kPath] = {kOldBytes, oldAttributes, true};
    model.files[kNew] = {kNewBytes, kArchiveAttribute, true};
    model.replaceFails = replaceFails;
    model.replaceTimes = replaceTimes;
    model.moveFails = moveFails;
    model.moveTimes = moveTimes;
    model.oldHeldUntil = oldHeldMs;
    model.newHeldUntil = newHeldMs;
    qint64 reportedAt = -1;
    qint64 lastDone = 0;
    qint64 lastTotal = -1;
    bool steady = true;                // the bar only moves forward, over one whole
    QList<filereplace::Reason> heldBy; // what the waits said they waited for
    const filereplace::Waiting progress = [&](filereplace::Reason reason, qint64 done, qint64 total) {
        heldBy.append(reason);
        QVERIFY(done <= total);
        steady = steady && done >= lastDone && (lastTotal < 0 || total == lastTotal);
        lastDone = done;
        lastTotal = total;
        reportedAt = model.now;
    };

    const filereplace::Failure failure = windowsreplace::putInPlace(model, kNew, kPath, size, progress);
    const QString notice = notices::saveFailure(kPath, failure);

    // Never neither: the path as it was, the new bytes, or the new ones kept
    // beside it under the name the notice gives.
    const QByteArray there = model.bytes(kPath);
    const bool asItWas = model.files.contains(kPath) == oldThere && there == (oldThere ? kOldBytes : QByteArray());
    if (!asItWas && there != kNewBytes) {
        QVERIFY2(!failure.keptAs.isEmpty(), "the path holds neither file and the new one is not kept");
        QCOMPARE(model.bytes(failure.keptAs), kNewBytes);
        QVERIFY2(notice.contains(failure.keptAs), qPrintable(notice));
    }
    // The old bytes are where they were, or beside it under a name the
    // notice gives, unless the new ones took their place.
    if (oldThere && there != kNewBytes && there != kOldBytes) {
        QVERIFY2(!failure.oldKeptAs.isEmpty(), "the old file left the path for a name nobody is told");
        QCOMPARE(model.bytes(failure.oldKeptAs), kOldBytes);
        QVERIFY2(notice.contains(failure.oldKeptAs), qPrintable(notice));
        QVERIFY2(failure.oldKeptAs.startsWith(kPath + QLatin1Char('.')) && failure.oldKeptAs.endsWith(".bak")
                     && failure.oldKeptAs.size() == kPath.size() + 11,
                 qPrintable(failure.oldKeptAs));
    }

    if (atPath == QLatin1String("new")) {
        QVERIFY2(!failure.failed(), qPrintable(notice));
        QCOMPARE(there, kNewBytes);
        // What the user set on the old file stays, and the changed content
        // is marked for backups.
        if (oldThere)
            QCOMPARE(model.files[kPath].attributes, (oldAttributes & kUser) | kArchiveAttribute);
    } else if (atPath == QLatin1String("old")) {
        QVERIFY(failure.failed());
        QVERIFY(asItWas);
        QVERIFY(failure.keptAs.isEmpty());
    } else {
        QVERIFY(failure.failed());
        QVERIFY(!model.files.contains(kPath));
        QCOMPARE(failure.keptAs, kNew);
    }
    // Nothing is left beside the path but a file the notice names.
    QStringList beside = model.beside();
    QStringList named = failure.keptAs.isEmpty() && failure.leftBehind.isEmpty() ? QStringList() : QStringList{kNew};
    if (!failure.oldKeptAs.isEmpty())
        named.append(failure.oldKeptAs);
    beside.sort();
    named.sort();
    QCOMPARE(beside, named);
    if (!failure.leftBehind.isEmpty())
        QVERIFY2(notice.contains(failure.leftBehind), qPrintable(notice));
    QVERIFY2(notice.contains(says), qPrintable(notice));
    if (failure.failed())
        QVERIFY2(notice.contains(kPath), qPrintable(notice));
    // A refusal of the right itself is told at once; a wait is reported as
    // it goes, so that the window stays served.
    QCOMPARE(model.now > 0, waits);
    if (model.now > 0)
        QVERIFY(reportedAt >= model.now - 100);
    QVERIFY2(steady, "the progress bar went back or changed its whole");
    // Each wait says which file it waits for: the old one while a program
    // holds it open, the new one while a scanner does (where the row makes
    // a call fail instead, the file the steps find held).
    QCOMPARE(heldBy.isEmpty(), !waits);
    QVERIFY(!heldBy.contains(filereplace::Reason::None));
    if (replaceTimes == 0 && moveTimes == 0) {
        QCOMPARE(heldBy.contains(filereplace::Reason::OldFileHeld), oldHeldMs > 0);
        QCOMPARE(heldBy.contains(filereplace::Reason::NewFileHeld), newHeldMs > 0);
    }
    QVERIFY2(model.calls < 100000, "it never stopped trying");
}

// Where the filesystem cannot replace and the new file is renamed over
// the old one: what the old file is (pinned, a symbolic link, open to a
// program that shares its deletion) and what the renamed file then lets be
// set on it.
void tst_WindowsReplace::placedOver_data()
{
    QTest::addColumn<quint32>("oldAttributes");
    // the path is a symbolic link: "" none, "leads to a file"
    QTest::addColumn<QString>("link");
    // a program has the old file open, sharing its deletion, this long
    QTest::addColumn<qint64>("oldSharedMs");
    QTest::addColumn<quint32>("setAttributesFails"); // SetFileAttributesW fails so,
    QTest::addColumn<int>("setAttributesTimes");     // this many times
    // afterwards, at the file the path leads to: "old" or "new"
    QTest::addColumn<QString>("atTarget");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<QString>("says");

    const quint32 k0 = kSuccess;
    const quint32 kHidden = kHiddenAttribute;
    const qint64 kLong = 10000000;
    QTest::newRow("pinned old file: the pin never passed to SetFileAttributesW")
        << (kHidden | kPinnedAttribute) << "" << 0ll << k0 << 0 << "new" << false << "";
    QTest::newRow("unpinned old file: the pin never passed to SetFileAttributesW")
        << (kHidden | kUnpinnedAttribute) << "" << 0ll << k0 << 0 << "new" << false << "";
    QTest::newRow("attributes of the renamed file refused a while by a scanner")
        << kHidden << "" << 0ll << quint32(kSharingViolation) << 3 << "new" << true << "";
    QTest::newRow("old file open, sharing its deletion, for a moment")
        << kHidden << "" << 300ll << k0 << 0 << "new" << true << "";
    QTest::newRow("old file kept open, sharing its deletion")
        << kHidden << "" << kLong << k0 << 0 << "old" << true << "例如 Excel";
    QTest::newRow("symbolic link: the file it leads to renamed over")
        << (kHidden | kReparsePointAttribute) << "leads to a file" << 0ll << k0 << 0 << "new" << false << "";
}

void tst_WindowsReplace::placedOver()
{
    QFETCH(quint32, oldAttributes);
    QFETCH(QString, link);
    QFETCH(qint64, oldSharedMs);
    QFETCH(quint32, setAttributesFails);
    QFETCH(int, setAttributesTimes);
    QFETCH(QString, atTarget);
    QFETCH(bool, waits);
    QFETCH(QString, says);

    Model model;
    const QString target = link.isEmpty() ? kPath : kLinked;
    if (link.isEmpty()) {
        model.files[kPath] = {kOldBytes, oldAttributes, true};
    } else {
        model.files[kPath] = {QByteArray(), kReparsePointAttribute | kArchiveAttribute, true};
        model.links[kPath] = kLinked;
        model.files[kLinked] = {kOldBytes, oldAttributes & ~kReparsePointAttribute, true};
    }
    model.oldFile = target;
    model.files[kNew] = {kNewBytes, kArchiveAttribute, true};
    model.replaceFails = kNotSupported;
    model.replaceTimes = kEvery;
    model.oldSharedUntil = oldSharedMs;
    model.setAttributesFails = setAttributesFails;
    model.setAttributesTimes = setAttributesTimes;

    const filereplace::Failure failure = windowsreplace::putInPlace(model, kNew, kPath, 1000, {});
    const QString notice = notices::saveFailure(kPath, failure);

    QCOMPARE(model.bytes(target), atTarget == QLatin1String("new") ? kNewBytes : kOldBytes);
    QCOMPARE(failure.failed(), atTarget != QLatin1String("new"));
    QVERIFY2(notice.contains(says), qPrintable(notice));
    if (!link.isEmpty()) {
        QVERIFY2(model.links.value(kPath) == kLinked, "the link was replaced by a plain file");
        QVERIFY(model.files[kPath].attributes & kReparsePointAttribute);
    }
    if (!failure.failed())
        QCOMPARE(model.files[target].attributes & kDocumented, (oldAttributes & kUser) | kArchiveAttribute);
    QCOMPARE(model.setWith & (kPinnedAttribute | kUnpinnedAttribute), 0u);
    QCOMPARE(model.beside(), QStringList());
    QCOMPARE(model.now > 0, waits);
    QVERIFY2(model.calls < 100000, "it never stopped trying");
}

void tst_WindowsReplace::newFile_data()
{
    QTest::addColumn<quint32>("createFails"); // the code CreateFileW fails with,
    QTest::addColumn<int>("createTimes");     // this many times
    QTest::addColumn<quint32>("writeFails");
    QTest::addColumn<quint32>("flushFails");
    QTest::addColumn<quint32>("closeFails");
    // another program opens the new file as soon as it is made
    QTest::addColumn<qint64>("newHeldMs");
    // the folder lets files be made but not deleted by name
    QTest::addColumn<bool>("deleteByNameRefused");
    QTest::addColumn<QString>("atPath"); // afterwards: "old" (as before) or "new"
    // the new file stays beside the path, named in the notice
    QTest::addColumn<bool>("leftBehind");
    QTest::addColumn<QString>("says");

    const quint32 k0 = kSuccess;
    const qint64 kLong = 10000000;
    QTest::newRow("written through its own handle, put in place")
        << k0 << 0 << k0 << k0 << k0 << 0ll << false << "new" << false << "";
    QTest::newRow("an indexer opens the new file between its creation and its writing")
        << k0 << 0 << k0 << k0 << k0 << 300ll << false << "new" << false << "";
    QTest::newRow("name taken twice, another drawn")
        << quint32(kFileExists) << 2 << k0 << k0 << k0 << 0ll << false << "new" << false << "";
    QTest::newRow("every name taken") << quint32(kFileExists) << kEvery << k0 << k0 << k0 << 0ll << false << "old"
                                      << false << "无法在该文件夹中新建文件";
    QTest::newRow("no folder") << quint32(kPathNotFound) << kEvery << k0 << k0 << k0 << 0ll << false << "old" << false
                               << "文件夹不存在";
    QTest::newRow("folder takes no new file") << quint32(kAccessDenied) << kEvery << k0 << k0 << k0 << 0ll << false
                                              << "old" << false << "无法在该文件夹中新建文件";
    QTest::newRow("disk full while writing")
        << k0 << 0 << quint32(kDiskFull) << k0 << k0 << 0ll << false << "old" << false << "磁盘空间不足";
    QTest::newRow("disk full while writing, the new file held by a scanner: it goes with the last handle")
        << k0 << 0 << quint32(kDiskFull) << k0 << k0 << kLong << false << "old" << false << "磁盘空间不足";
    QTest::newRow("disk full while writing, in a folder that refuses deleting by name")
        << k0 << 0 << quint32(kDiskFull) << k0 << k0 << 0ll << true << "old" << false << "磁盘空间不足";
    QTest::newRow("flush fails, in a folder that refuses deleting by name")
        << k0 << 0 << k0 << kIoDevice << k0 << 0ll << true << "old" << false << "没有接受写入的数据";
    QTest::newRow("flush fails") << k0 << 0 << k0 << kIoDevice << k0 << 0ll << false << "old" << false
                                 << "没有接受写入的数据";
    // A share that took the writes into its cache reports their failure late.
    QTest::newRow("close fails") << k0 << 0 << k0 << k0 << kIoDevice << 0ll << false << "old" << false
                                 << "没有接受写入的数据";
}

void tst_WindowsReplace::newFile()
{
    QFETCH(quint32, createFails);
    QFETCH(int, createTimes);
    QFETCH(quint32, writeFails);
    QFETCH(quint32, flushFails);
    QFETCH(quint32, closeFails);
    QFETCH(qint64, newHeldMs);
    QFETCH(bool, deleteByNameRefused);
    QFETCH(QString, atPath);
    QFETCH(bool, leftBehind);
    QFETCH(QString, says);

    Model model;
    model.files[kPath] = {kOldBytes, kHiddenAttribute, true};
    model.createFails = createFails;
    model.createTimes = createTimes;
    model.writeFails = writeFails;
    model.flushFails = flushFails;
    model.closeFails = closeFails;
    model.newHeldUntil = newHeldMs;
    model.deleteByNameRefused = deleteByNameRefused;

    filereplace::Failure failure;
    {
        std::unique_ptr<filereplace::FileBeside> file = createBeside(model, kShownPath, kPath, &failure);
        QCOMPARE(!file, failure.failed());
        if (file) {
            const QByteArray half = kNewBytes.left(8);
            if (file->write(half.constData(), half.size(), &failure)
                && file->write(kNewBytes.constData() + half.size(), kNewBytes.size() - half.size(), &failure))
                file->flush(&failure) && file->putInPlace({}, &failure);
        }
    }
    const QString notice = notices::saveFailure(kShownPath, failure);

    QCOMPARE(model.bytes(kPath), atPath == QLatin1String("new") ? kNewBytes : kOldBytes);
    QCOMPARE(failure.failed(), atPath != QLatin1String("new"));
    QVERIFY2(notice.contains(says), qPrintable(notice));
    QVERIFY2(!model.placedBeforeFlush, "the new file took the path's name before it was flushed");
    QVERIFY2(model.handles.isEmpty(), "a handle was left open");
    // Each new file beside the path, NAME.XXXXXX, was created once.
    for (const QString &name : model.created) {
        QVERIFY2(name.startsWith(kPath + QLatin1Char('.')) && name.size() == kPath.size() + 7, qPrintable(name));
        QCOMPARE(model.created.count(name), 1);
    }
    if (leftBehind) {
        QCOMPARE(model.beside(), model.created);
        QCOMPARE(failure.leftBehind, kShownPath + model.created.first().mid(kPath.size()));
        QVERIFY2(notice.contains(failure.leftBehind), qPrintable(notice));
    } else {
        QCOMPARE(model.beside(), QStringList());
        QVERIFY(failure.leftBehind.isEmpty());
    }
}

// The window's thread only waits while the new file is written, flushed
// and put in place: the calls are made on a thread of their own, and the
// waiting thread is called back meanwhile, which is where the window
// serves its event loop, and told what another program makes it wait for.
void tst_WindowsReplace::servedWhileTheDiskWaits()
{
    Model model;
    model.files[kPath] = {kOldBytes, kHiddenAttribute, true};
    model.oldHeldUntil = 200;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> flushing{false};
    std::atomic<bool> served{false};
    std::atomic<bool> flushedOnCaller{false};
    // The flush waits for as long as the disk takes: here until the caller
    // has been served while it waited.
    model.onFlush = [&] {
        flushedOnCaller = std::this_thread::get_id() == caller;
        flushing = true;
        QDeadlineTimer guard(30000);
        while (!flushedOnCaller && !served && !guard.hasExpired())
            std::this_thread::yield();
    };
    // The wait for the held old file, reported after its first pause, goes
    // on until the caller was told of it.
    std::atomic<bool> toldOfOldFile{false};
    int pauses = 0;
    model.onPause = [&] {
        if (pauses++ == 0)
            return;
        QDeadlineTimer guard(30000);
        while (!toldOfOldFile && !guard.hasExpired())
            std::this_thread::yield();
    };
    int waits = 0;
    qint64 lastWaited = 0;
    bool steady = true;
    const filereplace::Waiting waiting = [&](filereplace::Reason heldBy, qint64 waitedMs, qint64 longestMs) {
        ++waits;
        served = served || flushing;
        if (heldBy == filereplace::Reason::OldFileHeld) {
            steady = steady && waitedMs >= lastWaited && waitedMs > 0 && waitedMs <= longestMs;
            lastWaited = waitedMs;
            toldOfOldFile = true;
        } else {
            QCOMPARE(heldBy, filereplace::Reason::None);
        }
    };
    bool failed = true;
    {
        fileio::NewFileOptions options;
        options.open = [&](const QString &path, filereplace::Failure *failure) {
            return createBeside(model, path, kPath, failure);
        };
        fileio::NewFile file(kShownPath, waiting, options);
        QVERIFY(file.write(kNewBytes));
        file.commit();
        failed = file.failed();
    }
    QVERIFY(!flushedOnCaller);
    QVERIFY(served);
    QVERIFY(waits > 0);
    QVERIFY(toldOfOldFile);
    QVERIFY(steady);
    QVERIFY(!failed);
    QCOMPARE(model.bytes(kPath), kNewBytes);
}

void tst_WindowsReplace::longPathForm_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("form");

    const QString deep = QStringLiteral("\\很长的文件夹名字").repeated(40); // some 360 characters
    QTest::newRow("drive") << "C:\\表格\\table.csv"
                           << "\\\\?\\C:\\表格\\table.csv";
    QTest::newRow("drive, Qt's separators") << "d:/data/table.csv"
                                            << "\\\\?\\d:\\data\\table.csv";
    QTest::newRow("drive, past MAX_PATH") << "C:" + deep + "\\t.csv"
                                          << "\\\\?\\C:" + deep + "\\t.csv";
    QTest::newRow("drive root") << "C:\\"
                                << "\\\\?\\C:\\";
    QTest::newRow("share") << "\\\\server\\share\\table.csv"
                           << "\\\\?\\UNC\\server\\share\\table.csv";
    QTest::newRow("share, Qt's separators") << "//server/share/t.csv"
                                            << "\\\\?\\UNC\\server\\share\\t.csv";
    QTest::newRow("share, past MAX_PATH") << "\\\\server\\share" + deep + "\\t.csv"
                                          << "\\\\?\\UNC\\server\\share" + deep + "\\t.csv";
    QTest::newRow("long form already") << "\\\\?\\C:\\data\\t.csv"
                                       << "\\\\?\\C:\\data\\t.csv";
    QTest::newRow("share in long form already") << "\\\\?\\UNC\\s\\share\\t.csv"
                                                << "\\\\?\\UNC\\s\\share\\t.csv";
    QTest::newRow("device") << "\\\\.\\COM1"
                            << "\\\\.\\COM1";
    QTest::newRow("relative") << "data\\t.csv"
                              << "data\\t.csv";
    QTest::newRow("drive, relative") << "C:t.csv"
                                     << "C:t.csv";
}

void tst_WindowsReplace::longPathForm()
{
    QFETCH(QString, full);
    QFETCH(QString, form);
    QCOMPARE(windowsreplace::longPathForm(full), form);
}

QTEST_APPLESS_MAIN(tst_WindowsReplace)
#include "tst_windowsreplace.moc"
