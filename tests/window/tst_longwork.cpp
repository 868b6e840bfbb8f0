#include "window/longwork.h"

#include "support/stdoutcapture.h"
#include "support/tablesupport.h"
#include "window/table.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAbstractEventDispatcher>
#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <limits>

class tst_LongWork : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void waitCursorWhileWorking();
    void progressWindowOnceDue();
    void inputDuringWork_data();
    void inputDuringWork();
    void queuedInputAfterWork_data();
    void queuedInputAfterWork();
    void progressWindowToAssistiveTools_data();
    void progressWindowToAssistiveTools();
    void progressWindowAnnounced();
};

namespace {

// What a user got from clicking and typing while the work ran, noted from
// inside the work each time a progress window showed.
struct Intrusions {
    int times = 0;
    bool progressWindowClosed = false;
    bool windowClosed = false;
    bool menuOpened = false;
    bool editorOpened = false;
    bool clipboardChanged = false;
    QStringList output;
};

// Acts as that user from a timer, which fires inside the work's own event
// handling once its progress window shows.
class Intruder : public QObject
{
public:
    Intruder(Table &table, StdoutCapture &capture)
        : table(table)
        , capture(capture)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Intruder::intrude);
        timer->start(0);
    }

    Intrusions seen;

private:
    void intrude()
    {
        QWidget *progress = progressWindow(table);
        if (!progress || !progress->isVisible() || progress == lastProgress)
            return;
        lastProgress = progress;
        ++seen.times;
        QTableWidget *grid = table.tableWidget;
        QWidget *viewport = grid->viewport();
        const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();

        QTest::keyClick(progress, Qt::Key_Escape);
        progress->close();
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, cell);
        rightClickGrid(table);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        QTest::keyClick(grid, Qt::Key_X);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
        table.close();

        seen.progressWindowClosed = seen.progressWindowClosed || !progress->isVisible();
        seen.windowClosed = seen.windowClosed || !table.isVisible();
        seen.menuOpened = seen.menuOpened || QApplication::activePopupWidget();
        for (const QLineEdit *editor : grid->findChildren<QLineEdit *>())
            seen.editorOpened = seen.editorOpened || editor->isVisible();
        seen.clipboardChanged = seen.clipboardChanged || QApplication::clipboard()->text() != clipboardBefore;
        seen.output = capture.lines();
    }

    Table &table;
    StdoutCapture &capture;
    const QString clipboardBefore = QApplication::clipboard()->text();
    QWidget *lastProgress = nullptr;
};

// What an assistive tool reads from the progress window each time the work
// serves the event loop: the window's role and name, its text and the
// progress bar's value.
struct Reading {
    QAccessible::Role role;
    QString name;
    QString text;
    int value;
};

class ProgressReader : public QObject
{
public:
    explicit ProgressReader(const QWidget &window)
        : window(window)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ProgressReader::read);
        timer->start(0);
    }

    QList<Reading> readings;

private:
    void read()
    {
        QWidget *progress = progressWindow(window);
        if (!progress || !progress->isVisible())
            return;
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(progress);
        Reading reading{dialog->role(), dialog->text(QAccessible::Name), QString(), -1};
        for (int i = 0; i < dialog->childCount(); ++i) {
            QAccessibleInterface *child = dialog->child(i);
            if (child->role() == QAccessible::StaticText)
                reading.text = child->text(QAccessible::Name);
            if (QAccessibleValueInterface *value = child->valueInterface())
                reading.value = value->currentValue().toInt();
        }
        readings.append(reading);
    }

    const QWidget &window;
};

// What the platform's bridge to assistive tools is told while the work
// runs: each window that becomes active, with its name (AT-SPI announces it
// as window:activate, Windows as the new foreground window), from Qt's
// accessibility events and from the window system's activation itself,
// which the AT-SPI bridge also listens to.
struct Activation {
    QObject *window;
    QString name;
};
QList<Activation> accessibleActivations;

void recordActivation(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::StateChanged
        || !static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    accessibleActivations.append({event->object(), iface->text(QAccessible::Name)});
}

class WindowActivations : public QObject
{
public:
    WindowActivations() { qApp->installEventFilter(this); }
    QList<QObject *> activated;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && event->spontaneous() && watched->isWidgetType())
            activated.append(watched);
        return false;
    }
};

const QString kClipboard = QStringLiteral("clipboard before the work");

} // namespace

void tst_LongWork::cleanup()
{
    LongWork::setTiming({});
    QVERIFY(strayWindows().isEmpty());
}

void tst_LongWork::waitCursorWhileWorking()
{
    // Work that ends before the window is due shows none, however slowly
    // this machine runs it.
    LongWork::Timing timing;
    timing.windowDelayMs = std::numeric_limits<qint64>::max();
    LongWork::setTiming(timing);
    QWidget window;
    {
        LongWork work(&window, QStringLiteral("正在导入"));
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        work.progress(1, 2);
        QVERIFY(!progressWindow(window));
    }
    QVERIFY(!QApplication::overrideCursor());
}

void tst_LongWork::progressWindowOnceDue()
{
    LongWork::Timing timing;
    timing.windowDelayMs = 0;
    LongWork::setTiming(timing);
    QWidget window;
    window.show();
    {
        LongWork work(&window, QStringLiteral("正在导入 a.csv"));
        work.progress(1, 4);
        QWidget *progress = progressWindow(window);
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->windowTitle(), QStringLiteral("请稍候"));
        // It holds the main window back, and the desktop gives it a title bar
        // without a close button.
        QVERIFY(QGuiApplicationPrivate::instance()->isWindowBlocked(window.windowHandle()));
        QVERIFY(!(progress->windowHandle()->flags() & Qt::WindowCloseButtonHint));

        // It names its work, shows how far it has come and offers nothing
        // to cancel with.
        QStringList texts;
        for (const QLabel *label : progress->findChildren<QLabel *>()) {
            if (label->isVisible())
                texts << label->text();
        }
        QCOMPARE(texts, QStringList{"正在导入 a.csv"});
        const QProgressBar *bar = progress->findChild<QProgressBar *>();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value() * 4, bar->maximum());
        QVERIFY(progress->findChildren<QAbstractButton *>().isEmpty());

        // Nor do Escape, a close request from the desktop or close()
        // dismiss it.
        QTest::keyClick(progress, Qt::Key_Escape);
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(progress->windowHandle());
        QVERIFY(!progress->close());
        work.progress(2, 4);
        QVERIFY(progress->isVisible());
        QCOMPARE(progressWindow(window), progress);
    }
    QVERIFY(!progressWindow(window));
}

void tst_LongWork::inputDuringWork_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("output");

    QTest::newRow("load") << false
                          << QStringList{"", "你选择的文件为:", "<file>", "文件筛选器类型:  CSV Files (*.csv)"};
    QTest::newRow("save") << true << QStringList();
}

void tst_LongWork::inputDuringWork()
{
    QFETCH(bool, save);
    QFETCH(QStringList, output);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.csv"));
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    writeBytes(file, kFixtureFile);
    output.replaceInStrings(QStringLiteral("<file>"), file);

    Table table;
    table.show();
    QVERIFY(importFile(table, file));
    table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table));
    table.tableWidget->setFocus();
    table.tableWidget->selectAll();
    QApplication::clipboard()->setText(kClipboard);

    // Even this small table's work shows the progress window at once.
    LongWork::Timing timing;
    timing.windowDelayMs = 0;
    LongWork::setTiming(timing);
    StdoutCapture capture;
    Intruder intruder(table, capture);
    const bool ran = save ? saveFile(table, saved)
                          : runMenuCommand(table, QStringLiteral("导入csv文件"), {steps::acceptFileDialog(file)});
    const Intrusions seen = intruder.seen;

    QCOMPARE(seen.times, 1);
    QVERIFY(!seen.progressWindowClosed);
    QVERIFY(!seen.windowClosed);
    QVERIFY(!seen.menuOpened);
    QVERIFY(!seen.editorOpened);
    QVERIFY(!seen.clipboardChanged);
    QCOMPARE(seen.output, output);
    QVERIFY(ran);
    QCOMPARE(capture.lines(), output);

    QCOMPARE(gridContents(table.tableWidget), kFixtureGrid);
    if (save)
        QCOMPARE(readBytes(saved), savedBytes("h1,h2,h3\na,,c\nd,e, \ng,h,i"));
    QCOMPARE(QApplication::clipboard()->text(), kClipboard);

    // The close asked for during the work happens once the command is over.
    QVERIFY(table.isVisible());
    QTRY_VERIFY(!table.isVisible());

    table.show();
    QCOMPARE(offeredMenuEntries(table), kAllEntries);
}

// Counts the input of one kind that the desktop delivers to the program's
// widgets.
class InputCounter : public QObject
{
public:
    explicit InputCounter(QEvent::Type type)
        : type(type)
    {
        qApp->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        count += watched->isWidgetType() && event->type() == type && event->spontaneous() ? 1 : 0;
        return false;
    }

private:
    const QEvent::Type type;
};

void tst_LongWork::queuedInputAfterWork_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::newRow("right-click") << QEvent::MouseButtonPress;
    QTest::newRow("key") << QEvent::KeyPress;
}

// Input that the desktop delivers while the work runs waits for the work to
// end, and is then handled at once, without waiting for more input: a user
// who right-clicked during a command gets the menu when it is over.
void tst_LongWork::queuedInputAfterWork()
{
    QFETCH(QEvent::Type, type);

    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWindow *handle = window.windowHandle();
    InputCounter received(type);
    // Every report serves the event loop, and no progress window comes
    // between the input and the window it was meant for.
    LongWork::Timing timing;
    timing.serveEveryMs = 0;
    timing.windowDelayMs = std::numeric_limits<qint64>::max();
    LongWork::setTiming(timing);
    {
        LongWork work(&window, QStringLiteral("正在克隆所选列"));
        const QPoint at(20, 20);
        if (type == QEvent::MouseButtonPress) {
            QWindowSystemInterface::handleMouseEvent(handle, at, window.mapToGlobal(at), Qt::RightButton,
                                                     Qt::RightButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent(handle, at, window.mapToGlobal(at), Qt::NoButton, Qt::RightButton,
                                                     QEvent::MouseButtonRelease);
        } else {
            QWindowSystemInterface::handleKeyEvent(handle, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                                   QStringLiteral("a"));
            QWindowSystemInterface::handleKeyEvent(handle, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier,
                                                   QStringLiteral("a"));
        }
        work.progress(1, 2); // serves the event loop, but not input
        QCOMPARE(received.count, 0);
    }

    // Back in the event loop, as after a command, with nothing new to come
    // but a timer that ends the wait.
    bool waitedForMore = false;
    QTimer::singleShot(10000, [&] { waitedForMore = true; });
    while (received.count == 0 && !waitedForMore)
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    QVERIFY(!waitedForMore);
    QCOMPARE(received.count, 1);
}

void tst_LongWork::progressWindowToAssistiveTools_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("load") << "导入csv文件" << QStringList{"正在导入 <file>"};
    QTest::newRow("save") << "保存csv文件" << QStringList{"正在保存 <saved>"};
    QTest::newRow("add a column") << "增加空白列" << QStringList{"正在增加空白列"};
    QTest::newRow("clone rows") << "克隆所选行" << QStringList{"正在克隆所选行"};
    QTest::newRow("clone columns") << "克隆所选列" << QStringList{"正在克隆所选列"};
    QTest::newRow("delete rows") << "删除所选行" << QStringList{"正在删除所选行"};
    QTest::newRow("delete columns") << "删除所选列" << QStringList{"正在删除所选列"};
}

void tst_LongWork::progressWindowToAssistiveTools()
{
    QFETCH(QString, command);
    QFETCH(QStringList, texts);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("table.csv"));
    const QString saved = dir.filePath(QStringLiteral("saved.csv"));
    writeBytes(file, kFixtureFile);
    texts.replaceInStrings(QStringLiteral("<file>"), file).replaceInStrings(QStringLiteral("<saved>"), saved);

    Table table;
    table.show();
    QVERIFY(importFile(table, file));

    // The window shows at once and every report serves the event loop, so
    // that even this small table's work is read several times.
    LongWork::Timing timing;
    timing.windowDelayMs = 0;
    timing.serveEveryMs = 0;
    LongWork::setTiming(timing);
    ProgressReader reader(table);
    const bool withFile = command == QStringLiteral("导入csv文件") || command == QStringLiteral("保存csv文件");
    QList<ModalScript::Step> after;
    if (withFile)
        after << steps::acceptFileDialog(command == QStringLiteral("保存csv文件") ? saved : file);
    // The commands on rows and columns mean those of the whole selection.
    if (!withFile)
        table.tableWidget->selectAll();
    QVERIFY(runMenuCommand(table, command, after));
    const QList<Reading> readings = reader.readings;

    QStringList textsRead;
    for (const Reading &reading : readings) {
        QCOMPARE(reading.role, QAccessible::Dialog);
        QCOMPARE(reading.name, QStringLiteral("请稍候"));
        if (!textsRead.contains(reading.text))
            textsRead << reading.text;
    }
    QCOMPARE(textsRead, texts);
    // The value only grows while one window shows, and it moves during a
    // load and during a save's writing.
    const auto &last = readings.constLast();
    QList<int> lastValues;
    for (int i = 0; i < readings.size(); ++i) {
        QVERIFY(readings[i].value >= 0);
        if (i > 0 && readings[i].text == readings[i - 1].text)
            QVERIFY(readings[i].value >= readings[i - 1].value);
        if (readings[i].text == last.text)
            lastValues << readings[i].value;
    }
    if (withFile)
        QVERIFY(lastValues.constFirst() < lastValues.constLast());

    if (withFile)
        QCOMPARE(gridContents(table.tableWidget).size(), kFixtureGrid.size());
    if (command == QStringLiteral("增加空白列"))
        QCOMPARE(table.tableWidget->columnCount(), 4);
    if (command == QStringLiteral("保存csv文件"))
        QVERIFY(!readBytes(saved).isEmpty());
}

void tst_LongWork::progressWindowAnnounced()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("表格"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // As a screen reader does, which switches the platform's accessibility on.
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QAccessible::installUpdateHandler(recordActivation);
    accessibleActivations.clear();
    WindowActivations windowActivations;

    QObject *progress = nullptr;
    QList<Activation> duringWork;
    bool activeDuringWork = false;
    {
        LongWork::Timing timing;
        timing.windowDelayMs = 0;
        timing.serveEveryMs = 0;
        LongWork::setTiming(timing);
        LongWork work(&window, QStringLiteral("正在导入 a.csv"));
        // The work serves the event loop until the desktop has made the
        // progress window active and it was announced, or time runs out.
        const auto announced = [&] {
            return progress && activeDuringWork && windowActivations.activated.contains(progress)
                && !duringWork.isEmpty() && duringWork.constLast().window == progress;
        };
        QDeadlineTimer deadline(10000);
        while (!announced() && !deadline.hasExpired()) {
            work.progress(0, 1);
            progress = progressWindow(window);
            duringWork = accessibleActivations;
            activeDuringWork = progress && QApplication::activeWindow() == progress;
        }
        QVERIFY(progress);
    }
    // The main window is the active one again after the work, which tells
    // that it is over (the desktop announces its new active window).
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QAccessible::installUpdateHandler(nullptr);
    platform->setActive(false);

    // The progress window was announced while the work ran, by its name.
    QVERIFY(!duringWork.isEmpty());
    QCOMPARE(duringWork.constLast().window, progress);
    QCOMPARE(duringWork.constLast().name, QStringLiteral("请稍候"));
    QVERIFY(activeDuringWork);
    QVERIFY(windowActivations.activated.contains(progress));
}

QTEST_MAIN(tst_LongWork)
#include "tst_longwork.moc"
