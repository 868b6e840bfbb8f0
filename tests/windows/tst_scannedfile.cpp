// Saving while something, such as an antivirus or sync program, holds the
// file just written, as it does while it reads it through. The save waits
// for it to let go, with the progress window up and the window served; one
// that does not let go in time is named in the notice, and the old file
// stays.
#include "window/table.h"

#include "support/stdoutcapture.h"
#include "support/tablesupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include <windows.h>

class tst_ScannedFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savingWhileScanned_data();
    void savingWhileScanned();
};

void tst_ScannedFile::cleanup()
{
    QVERIFY(strayWindows().isEmpty());
}

void tst_ScannedFile::savingWhileScanned_data()
{
    QTest::addColumn<int>("holdMs"); // 0: until the save is over
    // Longer than a program that opens the old file is waited for, and
    // shorter than the new file is: the save counts only the pauses it has
    // made between its attempts, which the time the hold lasts can only
    // exceed, so however slow the machine the save is still waiting when
    // the scanner lets go.
    QTest::newRow("lets go after 1.5 s") << 1500;
    QTest::newRow("never lets go") << 0;
}

void tst_ScannedFile::savingWhileScanned()
{
    QFETCH(int, holdMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.csv"));
    const QString target = dir.filePath(QStringLiteral("scanned.csv"));
    const QByteArray oldFile("old,file\r\n1,2");
    // Some megabytes, so that the new file is there a while before it is put in place.
    QByteArray rows("名字,城市");
    while (rows.size() < (2 << 20))
        rows += "\n安娜,上海";
    writeBytes(source, rows);
    writeBytes(target, oldFile);

    Table table;
    table.show();
    QVERIFY(importFile(table, source));

    // The save writes the new file through a handle that others can open
    // only once it is closed, and renames it straight after: the old file is
    // held until the scanner has the new one, so that it cannot be put in
    // place before the scanner gets to it. The scanner must open it within
    // the save's wait for a held old file (a second of pauses), or the save
    // fails with the old file held.
    const std::wstring nativeTarget = QDir::toNativeSeparators(target).toStdWString();
    std::atomic<HANDLE> oldHeld{CreateFileW(nativeTarget.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr)};
    QVERIFY(oldHeld != INVALID_HANDLE_VALUE);
    const auto letGoOfOldFile = [&] {
        const HANDLE file = oldHeld.exchange(INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    };

    // Opens the new file as soon as it can, sharing reading and writing,
    // but not its being taken away.
    std::atomic<HANDLE> held{INVALID_HANDLE_VALUE};
    std::atomic<bool> stop{false};
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString prefix = QFileInfo(target).fileName() + QLatin1Char('.');
    std::thread scanner([&] {
        while (!stop) {
            // "NAME.XXXXXX", not a backup's "NAME.XXXXXX.bak".
            const QStringList names = QDir(dir.path()).entryList({prefix + QStringLiteral("??????")}, QDir::Files);
            if (names.isEmpty()) {
                Sleep(1);
                continue;
            }
            const std::wstring name = (folder + QLatin1Char('\\') + names.first()).toStdWString();
            const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                held = file;
                letGoOfOldFile();
                return;
            }
            Sleep(1);
        }
    });
    // Lets go from the window's thread: only a wait that serves the window
    // ever gets here.
    bool scanned = false;
    bool windowShownWhenLetGo = false;
    // What the progress window said, and where its bar was, while the
    // save waited for the scanner.
    QString labelWhileScanned;
    int barWhenScanned = -1;
    int barWhenLetGo = -1;
    QElapsedTimer heldFor;
    QTimer letGo;
    connect(&letGo, &QTimer::timeout, this, [&] {
        if (held == INVALID_HANDLE_VALUE)
            return;
        scanned = true;
        if (!heldFor.isValid())
            heldFor.start();
        const QWidget *window = progressWindow(table);
        if (window && !window->isVisible())
            window = nullptr;
        if (window) {
            labelWhileScanned = window->findChild<QLabel *>()->text();
            const int bar = window->findChild<QProgressBar *>()->value();
            if (barWhenScanned < 0)
                barWhenScanned = bar;
            barWhenLetGo = bar;
        }
        if (holdMs > 0 && heldFor.elapsed() >= holdMs) {
            windowShownWhenLetGo = window != nullptr;
            CloseHandle(held.exchange(INVALID_HANDLE_VALUE));
        }
    });
    letGo.start(10);

    StdoutCapture capture;
    QString title, notice;
    QList<ModalScript::Step> answers{steps::acceptFileDialog(target), steps::acceptMessageBox(nullptr, nullptr)};
    if (holdMs == 0)
        answers << steps::acceptMessageBox(&title, &notice);
    const bool ran = runMenuCommand(table, QStringLiteral("保存csv文件"), answers);
    letGo.stop();
    stop = true;
    scanner.join();
    letGoOfOldFile();
    const HANDLE stillHeld = held.exchange(INVALID_HANDLE_VALUE);
    if (stillHeld != INVALID_HANDLE_VALUE)
        CloseHandle(stillHeld);
    QVERIFY(ran);
    QVERIFY2(scanned, "the new file was put in place before the scanner could open it");

    if (holdMs > 0) {
        QCOMPARE(readBytes(target), savedBytes(rows));
        QVERIFY(windowShownWhenLetGo);
        QVERIFY2(labelWhileScanned.contains(QStringLiteral("正在等待它放开")), qPrintable(labelWhileScanned));
        QVERIFY2(barWhenLetGo > barWhenScanned, "the bar stood still while the save waited");
        QVERIFY(capture.lines().isEmpty());
        // nothing left beside it
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    } else {
        QCOMPARE(title, QStringLiteral("提示"));
        QVERIFY2(notice.contains(target), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("杀毒软件或同步程序")), qPrintable(notice));
        QCOMPARE(capture.lines(), QStringList{notice});
        QCOMPARE(readBytes(target), oldFile);
    }
}

QTEST_MAIN(tst_ScannedFile)
#include "tst_scannedfile.moc"
