// A disk that takes its time: the program's own fdatasync, fsync and read
// stand in for the C library's (the program's definitions come first for
// Qt's calls too), and hold the saved file's flush, or the imported file's
// read, until the test lets it go. Meanwhile the window must go on serving
// its event loop, with the progress window up and input kept for after the
// work; the file must come out exact, the table loaded whole. Linux only:
// symbols are looked up so in ELF programs.
#include "window/longwork.h"

#include "support/tablesupport.h"
#include "window/table.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Only the calls on the test's own files are held: the toolkit flushes and
// reads files of its own on the window's thread, its settings among them.
enum Held { kNothing, kFlushes, kReads };
std::atomic<int> armed{kNothing};
QByteArray heldFolder;
std::atomic<int> held{0};
std::atomic<int> heldReturned{0};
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

// Waits as a slow disk would, until the test lets the call go; on the
// window's thread it would hang the test instead of failing it, so there
// it is counted and not held.
void waitSlowly(Held call, int fd)
{
    if (armed != call || !inHeldFolder(fd))
        return;
    if (pid_t(syscall(SYS_gettid)) == windowThread) {
        ++heldOnWindowThread;
        return;
    }
    ++held;
    const QDeadlineTimer guard(60000);
    while (!released && !guard.hasExpired())
        usleep(1000);
    ++heldReturned;
}

} // namespace

extern "C" int fdatasync(int fd)
{
    waitSlowly(kFlushes, fd);
    return int(syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd)
{
    waitSlowly(kFlushes, fd);
    return int(syscall(SYS_fsync, fd));
}

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    waitSlowly(kReads, fd);
    return ssize_t(syscall(SYS_read, fd, buffer, size));
}

class tst_SlowDisk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveWhileTheDiskWrites();
    void loadWhileTheDiskReads();
    void saveLeftWhenTheDiskStopsAnswering();
};

namespace {

// What the user got from the window while the call was held, noted from
// a timer, which fires only while the window's thread serves its event loop.
struct WhileHeld {
    bool progressWindowShown = false;
    bool menuOpened = false;
    bool editorOpened = false;
    QStringList grid; // as the input sent during the work left it
    int served = 0;
};

} // namespace

void tst_SlowDisk::init()
{
    armed = kNothing;
    held = 0;
    heldReturned = 0;
    heldOnWindowThread = 0;
    released = false;
}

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
    armed = kFlushes;
    const bool ran = saveFile(table, saved);
    armed = kNothing;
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

// The import reads on a thread of its own: while the disk holds a read, the
// window serves its event loop, shows the progress window, keeps a click and
// typing out of the earlier table, which it shows whole; once the read goes
// on, the table is the whole file.
void tst_SlowDisk::loadWhileTheDiskReads()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.csv"));
    writeBytes(file, "名字,城市\r\n安娜,上海\r\n博,北京\r\n");
    windowThread = pid_t(syscall(SYS_gettid));
    heldFolder = QFile::encodeName(QDir(dir.path()).canonicalPath());

    Table table;
    table.show();
    loadEarlierTable(table, dir.path());
    table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table));
    table.tableWidget->setFocus();
    table.tableWidget->setCurrentCell(0, 0);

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
        rightClickGrid(table);
        seen.menuOpened = seen.menuOpened || QApplication::activePopupWidget();
        // A key over the current cell, which would open its editor.
        QTest::keyClick(table.tableWidget, Qt::Key_Z);
        for (const QLineEdit *editor : table.tableWidget->findChildren<QLineEdit *>())
            seen.editorOpened = seen.editorOpened || editor->isVisible();
        seen.grid = gridContents(table.tableWidget);
        released = true;
    });
    watcher.start(0);
    armed = kReads;
    const bool ran = importFile(table, file);
    armed = kNothing;
    released = true;

    QVERIFY(ran);
    QCOMPARE(heldOnWindowThread.load(), 0);
    QVERIFY(held > 0);
    QVERIFY2(seen.served > 1, "the window was not served while the disk read");
    QVERIFY2(seen.progressWindowShown, "the progress window did not show while the disk read");
    QVERIFY(!seen.menuOpened);
    QVERIFY(!seen.editorOpened);
    QCOMPARE(seen.grid, kEarlierGrid);
    QCOMPARE(gridContents(table.tableWidget), (QStringList{"名字|城市", "安娜|上海", "博|北京"}));
    QCOMPARE(table.data.size(), 3);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!progressWindow(table));
}

// A flush that does not return: once the save has not moved for the stall
// delay, the progress window offers to stop waiting; stopping leaves the
// table and the old file as they were, and when the flush returns at last,
// the new file is not put in place.
void tst_SlowDisk::saveLeftWhenTheDiskStopsAnswering()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.csv"));
    const QString target = dir.filePath(QStringLiteral("old.csv"));
    const QByteArray oldBytes = "old,file\n1,2";
    writeBytes(file, "名字,城市\n安娜,上海");
    writeBytes(target, oldBytes);
    windowThread = pid_t(syscall(SYS_gettid));
    heldFolder = QFile::encodeName(QDir(dir.path()).canonicalPath());
    LongWork::Timing timing;
    timing.stallDelayMs = 300;
    LongWork::setTiming(timing);

    Table table;
    table.show();
    QVERIFY(importFile(table, file));

    bool offeredWhileHeld = false;
    bool escapeTried = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        const QWidget *progress = progressWindow(table);
        auto *stop = progress ? progress->findChild<QPushButton *>(QLatin1String(LongWork::stopButtonName)) : nullptr;
        if (!stop || !stop->isVisible() || offeredWhileHeld)
            return;
        // Escape, which would hide a QDialog and its button with it, is refused.
        if (!escapeTried) {
            escapeTried = true;
            QTest::keyClick(stop, Qt::Key_Escape);
            return;
        }
        offeredWhileHeld = held > 0 && heldReturned == 0;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    watcher.start(0);
    armed = kFlushes;
    QString title, text;
    const bool ran = runMenuCommand(table, QStringLiteral("保存csv文件"),
                                    {steps::acceptFileDialog(target), steps::acceptMessageBox(nullptr, nullptr),
                                     steps::acceptMessageBox(&title, &text)});
    watcher.stop();
    LongWork::setTiming({});

    QVERIFY(ran);
    QVERIFY(escapeTried);
    QVERIFY2(offeredWhileHeld, "the progress window did not offer to stop while the flush was held");
    QCOMPARE(title, QStringLiteral("提示"));
    QVERIFY2(text.contains(QStringLiteral("已停止等待")), qPrintable(text));
    QCOMPARE(readBytes(target), oldBytes);
    QCOMPARE(gridContents(table.tableWidget), (QStringList{"名字|城市", "安娜|上海"}));
    QVERIFY(!table.data.isEmpty());

    // The flush returns at last: what it wrote goes, and the old file stays.
    released = true;
    QTRY_COMPARE(heldReturned.load(), held.load());
    QTRY_COMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"old.csv", "table.csv"}));
    QCOMPARE(readBytes(target), oldBytes);
    armed = kNothing;
}

QTEST_MAIN(tst_SlowDisk)
#include "tst_slowdisk.moc"
