// Putting a saved file in place with Windows' file calls, driven against a
// model of what Microsoft documents them to do (wine does not do it all):
// whatever fails, the path keeps the old bytes or gets the new ones, or the
// new ones stay beside it under a name that the notice gives; the new file
// is on the disk before it takes the path's name; and the notice says which
// file another program held.
#include "core/fileio.h"
#include "core/windowsreplace.h"

#include <QMap>
#include <QTest>

using namespace windowsreplace;

class tst_WindowsReplace : public QObject
{
    Q_OBJECT

private slots:
    void putInPlace_data();
    void putInPlace();
    void longPathForm_data();
    void longPathForm();
};

namespace {

const QString kPath = QStringLiteral("C:/表格/table.csv");
const QString kNew = QStringLiteral("C:/表格/table.csv.a1B2c3");
const QString kOldMovedAside = QStringLiteral("C:/表格/~rf1a2b.tmp");
const QByteArray kOldBytes("old,file\r\n");
const QByteArray kNewBytes("名字,城市\r\n安娜,上海\r\n");
constexpr quint32 kHidden = 0x2;
constexpr quint32 kNormal = 0x80;
constexpr quint32 kInvalidParameter = 87;
constexpr quint32 kIoDevice = 1117;
constexpr int kEvery = -1;

// The files, held in memory, and what the calls do to them as documented.
// Time passes only in pauses. Another program may hold the old file open
// without sharing its deletion (as Excel does), and a scanner the new one,
// sharing reading and writing but not deletion, and ReplaceFileW opens the
// new file sharing nothing.
class Model : public Files
{
public:
    struct File {
        QByteArray bytes;
        quint32 attributes = kNormal;
        bool onDisk = true; // flushed, or written long ago
    };

    QMap<QString, File> files;
    qint64 now = 0;
    quint32 replaceFails = kSuccess;
    int replaceTimes = 0; // how many calls fail so; kEvery: all
    quint32 moveFails = kSuccess;
    int moveTimes = 0;
    quint32 flushFails = kSuccess;
    qint64 oldHeldUntil = 0;
    qint64 newHeldUntil = 0;

    bool placedBeforeFlush = false;
    int calls = 0;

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
        if (!files.contains(path))
            return kFileNotFound;
        files[path].attributes = attributes;
        return kSuccess;
    }
    quint32 openForDelete(const QString &path) override
    {
        ++calls;
        if (!files.contains(path))
            return kFileNotFound;
        return held(path) ? kSharingViolation : kSuccess;
    }
    quint32 flush(const QString &path) override
    {
        ++calls;
        if (!files.contains(path))
            return kFileNotFound;
        if (flushFails != kSuccess)
            return flushFails;
        files[path].onDisk = true;
        return kSuccess;
    }
    quint32 replace(const QString &replaced, const QString &replacement) override
    {
        ++calls;
        if (!files.contains(replaced) || !files.contains(replacement))
            return kFileNotFound;
        if (held(replaced) || held(replacement))
            return kSharingViolation;
        if (fails(replaceTimes)) {
            switch (replaceFails) {
            case kUnableToMoveReplacement: // no backup asked for: the replaced file is gone
                files.remove(replaced);
                break;
            case kUnableToMoveReplacement2: // the replaced file under another name
                files[replacement].attributes = files[replaced].attributes;
                files[kOldMovedAside] = files.take(replaced);
                break;
            default: // both keep their names
                break;
            }
            return replaceFails;
        }
        placedBeforeFlush |= !files[replacement].onDisk;
        File file = files.take(replacement);
        file.attributes = files[replaced].attributes;
        files[replaced] = file;
        return kSuccess;
    }
    quint32 move(const QString &from, const QString &to) override
    {
        ++calls;
        if (!files.contains(from))
            return kFileNotFound;
        if (files.contains(to))
            return kAlreadyExists;
        if (held(from))
            return kSharingViolation;
        if (fails(moveTimes))
            return moveFails;
        placedBeforeFlush |= !files[from].onDisk;
        files[to] = files.take(from);
        return kSuccess;
    }
    quint32 remove(const QString &path) override
    {
        ++calls;
        if (!files.contains(path))
            return kFileNotFound;
        if (held(path))
            return kSharingViolation;
        files.remove(path);
        return kSuccess;
    }
    void pause(int ms) override
    {
        ++calls;
        now += ms;
    }

    QByteArray bytes(const QString &path) const { return files.value(path).bytes; }

private:
    bool held(const QString &path) const
    {
        return (path == kPath && now < oldHeldUntil) || (path == kNew && now < newHeldUntil);
    }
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
    QTest::addColumn<quint32>("replaceFails"); // the code ReplaceFileW fails with,
    QTest::addColumn<int>("replaceTimes");     // this many times
    QTest::addColumn<quint32>("moveFails");    // the same for MoveFileExW
    QTest::addColumn<int>("moveTimes");
    QTest::addColumn<quint32>("flushFails");
    QTest::addColumn<qint64>("oldHeldMs"); // another program holds the old file this long
    QTest::addColumn<qint64>("newHeldMs"); // a scanner holds the new file this long
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("atPath"); // afterwards: "old" (as before), "new", or "kept" beside it
    QTest::addColumn<QString>("says");   // part of the notice; none when placed

    const qint64 kSmall = 1000;
    const qint64 kLarge = qint64(500) << 20;
    const qint64 kLong = 10000000;
    const quint32 k0 = kSuccess;
    QTest::newRow("nothing at the path") << false << k0 << 0 << k0 << 0 << k0 << 0ll << 0ll << kSmall << "new" << "";
    QTest::newRow("old file replaced") << true << k0 << 0 << k0 << 0 << k0 << 0ll << 0ll << kSmall << "new" << "";
    QTest::newRow("replacement not moved, old gone, renamed")
        << true << quint32(kUnableToMoveReplacement) << 1 << k0 << 0 << k0 << 0ll << 0ll << kSmall << "new" << "";
    QTest::newRow("replacement not moved, old gone, rename refused a while")
        << true << quint32(kUnableToMoveReplacement) << 1 << quint32(kSharingViolation) << 5 << k0 << 0ll << 0ll
        << kSmall << "new" << "";
    QTest::newRow("replacement not moved, old gone, rename always denied")
        << true << quint32(kUnableToMoveReplacement) << 1 << quint32(kAccessDenied) << kEvery << k0 << 0ll << 0ll
        << kSmall << "kept" << "没有写入权限";
    QTest::newRow("replacement not moved (_2), old moved aside, renamed")
        << true << quint32(kUnableToMoveReplacement2) << 1 << k0 << 0 << k0 << 0ll << 0ll << kSmall << "new" << "";
    QTest::newRow("replacement not moved (_2), old moved aside, rename always fails")
        << true << quint32(kUnableToMoveReplacement2) << 1 << kInvalidParameter << kEvery << k0 << 0ll << 0ll
        << kSmall << "kept" << "系统错误代码 87";
    QTest::newRow("replaced file not removed, twice")
        << true << quint32(kUnableToRemoveReplaced) << 2 << k0 << 0 << k0 << 0ll << 0ll << kSmall << "new" << "";
    QTest::newRow("replaced file never removed")
        << true << quint32(kUnableToRemoveReplaced) << kEvery << k0 << 0 << k0 << 0ll << 0ll << kSmall << "old"
        << "例如 Excel";
    QTest::newRow("replace fails otherwise")
        << true << kInvalidParameter << kEvery << k0 << 0 << k0 << 0ll << 0ll << kSmall << "old" << "系统错误代码 87";
    QTest::newRow("old file held for a moment")
        << true << k0 << 0 << k0 << 0 << k0 << 300ll << 0ll << kSmall << "new" << "";
    QTest::newRow("old file held open") << true << k0 << 0 << k0 << 0 << k0 << kLong << 0ll << kSmall << "old"
                                        << "例如 Excel";
    QTest::newRow("new file of 500 MB scanned for 10 s")
        << true << k0 << 0 << k0 << 0 << k0 << 0ll << 10000ll << kLarge << "new" << "";
    QTest::newRow("new file of 500 MB, nothing at the path, scanned for 10 s")
        << false << k0 << 0 << k0 << 0 << k0 << 0ll << 10000ll << kLarge << "new" << "";
    QTest::newRow("small new file held for 10 s")
        << true << k0 << 0 << k0 << 0 << k0 << 0ll << 10000ll << kSmall << "old" << "杀毒软件或同步程序";
    QTest::newRow("flush fails") << true << k0 << 0 << k0 << 0 << kIoDevice << 0ll << 0ll << kSmall << "old"
                                 << "写入文件出错";
}

void tst_WindowsReplace::putInPlace()
{
    QFETCH(bool, oldThere);
    QFETCH(quint32, replaceFails);
    QFETCH(int, replaceTimes);
    QFETCH(quint32, moveFails);
    QFETCH(int, moveTimes);
    QFETCH(quint32, flushFails);
    QFETCH(qint64, oldHeldMs);
    QFETCH(qint64, newHeldMs);
    QFETCH(qint64, size);
    QFETCH(QString, atPath);
    QFETCH(QString, says);

    Model model;
    if (oldThere)
        model.files[kPath] = {kOldBytes, kHidden, true};
    model.files[kNew] = {kNewBytes, kNormal, false};
    model.replaceFails = replaceFails;
    model.replaceTimes = replaceTimes;
    model.moveFails = moveFails;
    model.moveTimes = moveTimes;
    model.flushFails = flushFails;
    model.oldHeldUntil = oldHeldMs;
    model.newHeldUntil = newHeldMs;
    qint64 reportedAt = -1;
    const Progress progress = [&](qint64 done, qint64 total) {
        QVERIFY(done <= total);
        reportedAt = model.now;
    };

    const filereplace::Failure failure = windowsreplace::putInPlace(model, kNew, kPath, size, progress);
    const QString notice = fileio::failureNotice(kPath, failure);

    // Never neither: the path as it was, the new bytes, or the new ones kept
    // beside it under the name the notice gives.
    const QByteArray there = model.bytes(kPath);
    const bool asItWas = model.files.contains(kPath) == oldThere && there == (oldThere ? kOldBytes : QByteArray());
    if (!asItWas && there != kNewBytes) {
        QVERIFY2(!failure.keptAs.isEmpty(), "the path holds neither file and the new one is not kept");
        QCOMPARE(model.bytes(failure.keptAs), kNewBytes);
        QVERIFY2(notice.contains(failure.keptAs), qPrintable(notice));
    }
    QVERIFY2(!model.placedBeforeFlush, "the new file took the path's name before it was flushed");

    if (atPath == QLatin1String("new")) {
        QVERIFY2(!failure.failed(), qPrintable(notice));
        QCOMPARE(there, kNewBytes);
        QVERIFY(!model.files.contains(kNew));
        if (oldThere)
            QCOMPARE(model.files[kPath].attributes, kHidden);
    } else if (atPath == QLatin1String("old")) {
        QVERIFY(failure.failed());
        QVERIFY(asItWas);
        QVERIFY(failure.keptAs.isEmpty());
    } else {
        QVERIFY(failure.failed());
        QVERIFY(!model.files.contains(kPath));
        QCOMPARE(failure.keptAs, kNew);
    }
    QVERIFY2(notice.contains(says), qPrintable(notice));
    if (failure.failed())
        QVERIFY2(notice.contains(kPath), qPrintable(notice));
    // A wait is reported as it goes, so that the window stays served.
    if (model.now > 0)
        QVERIFY(reportedAt >= model.now - 100);
    QVERIFY2(model.calls < 100000, "it never stopped trying");
}

void tst_WindowsReplace::longPathForm_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("form");

    const QString deep = QStringLiteral("\\很长的文件夹名字").repeated(40); // some 360 characters
    QTest::newRow("drive") << "C:\\表格\\table.csv" << "\\\\?\\C:\\表格\\table.csv";
    QTest::newRow("drive, Qt's separators") << "d:/data/table.csv" << "\\\\?\\d:\\data\\table.csv";
    QTest::newRow("drive, past MAX_PATH") << "C:" + deep + "\\t.csv" << "\\\\?\\C:" + deep + "\\t.csv";
    QTest::newRow("drive root") << "C:\\" << "\\\\?\\C:\\";
    QTest::newRow("share") << "\\\\server\\share\\table.csv" << "\\\\?\\UNC\\server\\share\\table.csv";
    QTest::newRow("share, Qt's separators") << "//server/share/t.csv" << "\\\\?\\UNC\\server\\share\\t.csv";
    QTest::newRow("share, past MAX_PATH")
        << "\\\\server\\share" + deep + "\\t.csv" << "\\\\?\\UNC\\server\\share" + deep + "\\t.csv";
    QTest::newRow("long form already") << "\\\\?\\C:\\data\\t.csv" << "\\\\?\\C:\\data\\t.csv";
    QTest::newRow("share in long form already") << "\\\\?\\UNC\\s\\share\\t.csv" << "\\\\?\\UNC\\s\\share\\t.csv";
    QTest::newRow("device") << "\\\\.\\COM1" << "\\\\.\\COM1";
    QTest::newRow("relative") << "data\\t.csv" << "data\\t.csv";
    QTest::newRow("drive, relative") << "C:t.csv" << "C:t.csv";
}

void tst_WindowsReplace::longPathForm()
{
    QFETCH(QString, full);
    QFETCH(QString, form);
    QCOMPARE(windowsreplace::longPathForm(full), form);
}

QTEST_APPLESS_MAIN(tst_WindowsReplace)
#include "tst_windowsreplace.moc"
