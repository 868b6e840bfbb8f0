// Saving to a disk that takes its time to write a file through: the
// program's own fdatasync and fsync stand in for the C library's (the
// program's definitions come first for Qt's calls too), and hold the saved
// file's flush until the test lets it go. Meanwhile the window must go on
// serving its event loop, with the progress window up and input kept for
// after the work; the file must come out exact. Linux only: symbols are
// looked up so in ELF programs.
#include "window/longwork.h"

#include "support/tablesupport.h"
#include "window/table.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Only the saved file's flushes are held: the toolkit flushes files of its
// own on the window's thread, its settings among them.
std::atomic<bool> armed{false};
QByteArray heldFolder;
std::atomic<int> held{0};
std::atomic<int> heldOnWindowThread{0};
std::atomic<bool> released{false};
pid_t windowThread = 0;

bool inHeldFolder(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 && QByteArray(target, int(length)).startsWith(heldFolder);
}

// Waits as a slow disk would, until the test lets the flush go; on the
// window's thread it would hang the test instead of failing it, so there
// it is counted and not held.
void flushSlowly(int fd)
{
    if (!armed || !inHeldFolder(fd))
        return;
    if (pid_t(syscall(SYS_gettid)) == windowThread) {
        ++heldOnWindowThread;
        return;
    }
    ++held;
    const QDeadlineTimer guard(60000);
    while (!released && !guard.hasExpired())
        usleep(1000);
}

} // namespace

extern "C" int fdatasync(int fd)
{
    flushSlowly(fd);
    return int(syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd)
{
    flushSlowly(fd);
    return int(syscall(SYS_fsync, fd));
}

class tst_SlowDisk : public QObject
{
    Q_OBJECT

private slots:
    void saveWhileTheDiskWrites();
};

namespace {

// What the user got from the window while the flush was held, noted from
// a timer, which fires only while the window's thread serves its event loop.
struct WhileHeld {
    bool progressWindowShown = false;
    bool menuOpened = false;
    int served = 0;
};

QWidget *progressWindow(const QWidget &window)
{
    return window.findChild<QWidget *>(QLatin1String(LongWork::progressWindowName));
}

} // namespace

void tst_SlowDisk::saveWhileTheDiskWrites()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.csv"));
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    const QByteArray text = "名字,城市\n安娜,上海\n博,北京";
    writeBytes(file, text);
    windowThread = pid_t(syscall(SYS_gettid));
    heldFolder = QFile::encodeName(QDir(dir.path()).canonicalPath());

    Table table;
    table.show();
    QVERIFY(importFile(table, file));

    WhileHeld seen;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        if (held == 0 || released)
            return;
        ++seen.served;
        const QWidget *progress = progressWindow(table);
        seen.progressWindowShown = progress && progress->isVisible();
        if (!seen.progressWindowShown)
            return;
        // A right-click now waits for the work, as during a long load.
        rightClickGrid(table);
        seen.menuOpened = seen.menuOpened || QApplication::activePopupWidget();
        released = true;
    });
    watcher.start(0);
    armed = true;
    const bool ran = saveFile(table, saved);
    armed = false;
    released = true;

    QVERIFY(ran);
    QCOMPARE(heldOnWindowThread.load(), 0);
    QVERIFY(held > 0);
    QVERIFY2(seen.served > 1, "the window was not served while the disk wrote");
    QVERIFY2(seen.progressWindowShown, "the progress window did not show while the disk wrote");
    QVERIFY(!seen.menuOpened);
    QCOMPARE(readBytes(saved), savedBytes(text));
    QVERIFY(!progressWindow(table));
}

QTEST_MAIN(tst_SlowDisk)
#include "tst_slowdisk.moc"
