// The steps by which the editor's lines reach the console it was started
// from, run against a model of the console as Windows documents it (wine
// does not close the handles FreeConsole leaves in the standard slots, nor
// reset the Ctrl+C handlers on attach and free, nor block a write while the
// console is in selection mode).
#include "platform/windows/windowsconsole.h"

#include <QString>
#include <QTest>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <set>

using windowsconsole::Attach;
using windowsconsole::Handle;
using windowsconsole::Slot;

namespace {

// A process and the console of the process that started it:
// - AttachConsole puts new console handles into all three standard slots,
//   or, in a process started with handles of its own given
//   (STARTF_USESTDHANDLES), only into the slots left empty;
// - FreeConsole closes the handles attaching put there and leaves their
//   values in the slots;
// - both reset the table of Ctrl+C handlers, and Ctrl+C typed in a console
//   ends every attached process that has no handler taking it;
// - a handle value that was closed is given to the next object opened;
// - a console in selection mode holds every write until it ends or the
//   write is cancelled from another thread; the cancelled write fails with
//   ERROR_OPERATION_ABORTED, and one that completed just as the cancel was
//   sent went through;
// - WriteFile fails with ERROR_INVALID_HANDLE through a value that names
//   nothing, or an object that takes no writes, such as console handles of
//   a console the process is not attached to; with ERROR_NO_DATA through a
//   pipe whose reader has closed it.
class DocumentedConsole : public windowsconsole::System
{
public:
    enum class Kind { ConsoleInput, ConsoleOutput, File, Thread, Process, OtherConsole, ClosedPipe };
    static constexpr quint32 kNoData = 232; // ERROR_NO_DATA
    struct Object {
        Kind kind;
        QString written;
    };

    bool attached = false;
    bool parentHasConsole = true;
    bool givenHandles = false; // started with STARTF_USESTDHANDLES
    bool handlerInstalled = false;
    bool ended = false; // by an interrupt it did not take
    QString console;    // what the parent's console shows
    // The parent process: once it has ended and nothing holds it, its id
    // goes to another process, here one with a console of its own.
    static constexpr quint32 kParentId = 1234;
    bool parentEnded = false;
    bool parentCreatedAfterUs = false; // the id is already another process's
    QString otherConsole;              // what that other console shows
    int attachCount = 0;
    bool windows8OrLater = true;
    // The selection ends as the cancel is sent: the write completes.
    bool completesAsCancelled = false;
    std::function<void()> duringWrite;

    Handle slot(Slot which) const { return slotValues.at(int(which)); }
    void setSlot(Slot which, Handle handle) { slotValues[int(which)] = handle; }

    Handle open(Kind kind)
    {
        std::uintptr_t value = 4;
        while (objects.count(value))
            value += 4;
        objects[value] = Object{kind, QString()};
        return reinterpret_cast<Handle>(value);
    }
    const Object *object(Handle handle) const
    {
        const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
        return found == objects.end() ? nullptr : &found->second;
    }
    void typeCtrlC()
    {
        if (attached && !handlerInstalled)
            ended = true;
    }
    void selectionMode(bool on)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        selecting = on;
        changed.notify_all();
    }

    Handle standardHandle(Slot which) override { return slot(which); }
    void setStandardHandle(Slot which, Handle handle) override { setSlot(which, handle); }
    bool isConsole(Handle handle) override
    {
        const Object *found = object(handle);
        return attached && found && (found->kind == Kind::ConsoleInput || found->kind == Kind::ConsoleOutput);
    }
    bool openParent(Handle *process, quint32 *id) override
    {
        if (parentCreatedAfterUs)
            return false;
        parentHandle = open(Kind::Process);
        *process = parentHandle;
        *id = kParentId;
        return true;
    }
    bool hasEnded(Handle process) override
    {
        if (process != parentHandle || !object(process))
            QTest::qFail("asked whether a process ended through a handle that is not the parent's", __FILE__, __LINE__);
        return parentEnded;
    }
    Attach attachTo(quint32 processId) override
    {
        if (attached)
            return Attach::AlreadyAttached;
        if (processId != kParentId)
            return Attach::NoConsole;
        if (parentEnded && idGoneToAnotherConsole()) {
            attached = true;
            attachedToOther = true;
            return Attach::Attached;
        }
        if (parentEnded || !parentHasConsole)
            return Attach::NoConsole;
        attached = true;
        ++attachCount;
        handlerInstalled = false;
        attachedHandles.clear();
        const Kind kinds[3] = {Kind::ConsoleInput, Kind::ConsoleOutput, Kind::ConsoleOutput};
        for (int i = 0; i < 3; ++i) {
            if (givenHandles && slotValues[i] != nullptr)
                continue;
            slotValues[i] = open(kinds[i]);
            attachedHandles.push_back(slotValues[i]);
        }
        return Attach::Attached;
    }
    void freeConsole() override
    {
        if (!attached)
            return;
        attached = false;
        attachedToOther = false;
        handlerInstalled = false;
        for (Handle handle : attachedHandles)
            closeHandle(handle);
        attachedHandles.clear();
    }
    void ignoreInterrupts() override { handlerInstalled = true; }
    Handle openConsoleOutput() override
    {
        return attached ? open(Kind::ConsoleOutput) : reinterpret_cast<Handle>(std::intptr_t(-1));
    }
    void closeHandle(Handle handle) override { objects.erase(reinterpret_cast<std::uintptr_t>(handle)); }
    quint32 writeConsole(Handle handle, const char16_t *units, quint32 count, quint32 *written) override
    {
        *written = 0;
        if (!isConsole(handle) || object(handle)->kind != Kind::ConsoleOutput)
            return windowsconsole::kInvalidHandle;
        if (duringWrite)
            duringWrite();
        std::unique_lock<std::mutex> lock(mutex);
        writing = true;
        changed.wait(lock, [this] { return !selecting || cancelled; });
        writing = false;
        if (std::exchange(cancelled, false))
            return windowsconsole::kOperationAborted;
        (attachedToOther ? otherConsole : console) += QString::fromUtf16(units, int(count));
        *written = count;
        return windowsconsole::kSucceeded;
    }
    quint32 writeFile(Handle handle, const char *bytes, quint32 count, quint32 *written) override
    {
        *written = 0;
        auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == objects.end())
            return windowsconsole::kInvalidHandle;
        switch (found->second.kind) {
        case Kind::ConsoleOutput:
            if (!attached)
                return windowsconsole::kInvalidHandle;
            break;
        case Kind::File:
            break;
        case Kind::ClosedPipe:
            return kNoData;
        default:
            return windowsconsole::kInvalidHandle;
        }
        if (duringWrite)
            duringWrite();
        const QString text = QString::fromUtf8(bytes, int(count));
        if (found->second.kind == Kind::ConsoleOutput)
            console += text;
        else
            found->second.written += text;
        *written = count;
        return windowsconsole::kSucceeded;
    }
    Handle currentThread() override { return open(Kind::Thread); }
    bool consoleWritesCancel() override { return windows8OrLater; }
    // Cancels the write only while it is under way: one that has not begun
    // yet is not cancelled, and then blocks as any other.
    void cancelSynchronousIo(Handle) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++cancelCalls;
        if (writing && selecting && completesAsCancelled)
            selecting = false;
        cancelled = writing && selecting;
        changed.notify_all();
    }
    // Until CancelSynchronousIo has been called while no write was under way.
    bool waitForCancelBeforeWrite()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [this] { return cancelCalls > 0; });
    }

private:
    bool idGoneToAnotherConsole() const { return parentCreatedAfterUs || !object(parentHandle); }

    Handle parentHandle = nullptr;
    bool attachedToOther = false;
    std::map<std::uintptr_t, Object> objects;
    std::vector<Handle> slotValues{nullptr, nullptr, nullptr};
    std::vector<Handle> attachedHandles;
    std::mutex mutex;
    std::condition_variable changed;
    bool selecting = false;
    bool writing = false;
    bool cancelled = false;
    int cancelCalls = 0;
};

// Writes on a thread of its own, as the program does; false when the write
// did not come back within a few seconds (the console's selection then ends,
// so that the test does).
bool writeReturns(windowsconsole::Writer &writer, DocumentedConsole &windows, const QString &text)
{
    auto done = std::async(std::launch::async, [&] { writer.write(StandardStream::Output, text); });
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    windows.selectionMode(false);
    return false;
}

} // namespace

class tst_WindowsConsole : public QObject
{
    Q_OBJECT

private slots:
    void linesReachTheConsoleAndNoOtherHandle_data();
    void linesReachTheConsoleAndNoOtherHandle();
    void writeSaysWhetherAnythingWasWritten_data();
    void writeSaysWhetherAnythingWasWritten();
    void interruptsNeverEndTheEditor_data();
    void interruptsNeverEndTheEditor();
    void redirectedOutputIsNeverAttached();
    void consoleThatHoldsTheWriteIsLetGo_data();
    void consoleThatHoldsTheWriteIsLetGo();
    void writeCompletedAsItWasCancelledCounts_data();
    void writeCompletedAsItWasCancelledCounts();
    void windows7ConsoleNeverAttached();
    void parentConsoleOnlyWhileItLives_data();
    void parentConsoleOnlyWhileItLives();
};

// Every line goes to the console, and none into the files the editor opened
// meanwhile under the values that FreeConsole closed in the slots: those an
// attach put there, those of a console the process had from the start, or
// one the process was given that named nothing.
void tst_WindowsConsole::linesReachTheConsoleAndNoOtherHandle_data()
{
    QTest::addColumn<bool>("attachedAtStart");
    QTest::addColumn<bool>("givenClosedValue"); // as standard output
    QTest::newRow("started from cmd without handles") << false << false;
    QTest::newRow("attached from the start, given standard error alone") << true << false;
    QTest::newRow("started from cmd, given a handle value that names nothing") << false << true;
}

void tst_WindowsConsole::linesReachTheConsoleAndNoOtherHandle()
{
    QFETCH(bool, attachedAtStart);
    QFETCH(bool, givenClosedValue);

    DocumentedConsole windows;
    windows.givenHandles = attachedAtStart || givenClosedValue;
    if (attachedAtStart) {
        windows.attachTo(DocumentedConsole::kParentId);
        windows.setSlot(Slot::Output, nullptr);
    }
    windowsconsole::Writer writer(windows);
    writer.start();
    if (givenClosedValue) {
        const Handle closed = windows.open(DocumentedConsole::Kind::File);
        windows.closeHandle(closed);
        windows.setSlot(Slot::Output, closed);
        windows.setSlot(Slot::Error, closed);
    }

    writer.write(StandardStream::Output, QStringLiteral("first\n"));
    const Handle saving[3] = {windows.open(DocumentedConsole::Kind::File), windows.open(DocumentedConsole::Kind::File),
                              windows.open(DocumentedConsole::Kind::File)};
    writer.write(StandardStream::Output, QStringLiteral("second\n"));
    writer.write(StandardStream::Error, QStringLiteral("third\n"));

    QCOMPARE(windows.console, QStringLiteral("first\nsecond\nthird\n"));
    for (Handle file : saving)
        QCOMPARE(windows.object(file)->written, QString());
    QVERIFY(!windows.attached);
    for (Slot slot : {Slot::Input, Slot::Output, Slot::Error})
        QCOMPARE(windows.slot(slot), Handle(nullptr));
}

void tst_WindowsConsole::interruptsNeverEndTheEditor_data()
{
    QTest::addColumn<bool>("attachedAtStart");
    QTest::addColumn<int>("typedDuringLine"); // 0: typed before any line

    QTest::newRow("attached from the start, typed before any line") << true << 0;
    QTest::newRow("attached from the start, typed during a line") << true << 1;
    QTest::newRow("attached for the first line") << false << 1;
    QTest::newRow("attached for the second line") << false << 2;
    QTest::newRow("attached for the third line") << false << 3;
}

void tst_WindowsConsole::interruptsNeverEndTheEditor()
{
    QFETCH(bool, attachedAtStart);
    QFETCH(int, typedDuringLine);

    DocumentedConsole windows;
    if (attachedAtStart) {
        // As the program is started from a console that gives it its
        // handles (cmd does under wine).
        windows.attachTo(DocumentedConsole::kParentId);
    }
    windowsconsole::Writer writer(windows);
    writer.start();
    if (typedDuringLine == 0)
        windows.typeCtrlC();
    for (int line = 1; line <= 3; ++line) {
        windows.duringWrite = [&] {
            if (line == typedDuringLine)
                windows.typeCtrlC();
        };
        writer.write(StandardStream::Output, QStringLiteral("line %1\n").arg(line));
    }
    QVERIFY(!windows.ended);
    QCOMPARE(windows.console, QStringLiteral("line 1\nline 2\nline 3\n"));
}

// Whether write() says a line went out, and so whether a refused command
// line is shown in a message box instead: a standard handle that WriteFile
// refuses with ERROR_INVALID_HANDLE is as none, and a console write that
// was cancelled wrote nothing.
void tst_WindowsConsole::writeSaysWhetherAnythingWasWritten_data()
{
    QTest::addColumn<int>("given"); // the kind of standard output, -1: none
    QTest::addColumn<bool>("parentHasConsole");
    QTest::addColumn<bool>("selecting"); // the parent's console holds writes
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("console");

    const int otherConsole = int(DocumentedConsole::Kind::OtherConsole);
    const int closedPipe = int(DocumentedConsole::Kind::ClosedPipe);
    const QString line = QStringLiteral("line\n");
    QTest::newRow("inherited console handles of no console of the editor, started by Explorer")
        << otherConsole << false << false << false << QString();
    QTest::newRow("inherited console handles of no console of the editor, started from cmd")
        << otherConsole << true << false << true << line;
    QTest::newRow("a pipe whose reader has closed it") << closedPipe << true << false << false << QString();
    QTest::newRow("no handles, the parent's console holds the write until cancelled")
        << -1 << true << true << false << QString();
}

void tst_WindowsConsole::writeSaysWhetherAnythingWasWritten()
{
    QFETCH(int, given);
    QFETCH(bool, parentHasConsole);
    QFETCH(bool, selecting);
    QFETCH(bool, written);
    QFETCH(QString, console);
    using namespace std::chrono_literals;

    DocumentedConsole windows;
    windows.parentHasConsole = parentHasConsole;
    windows.givenHandles = given >= 0;
    if (given >= 0) {
        const Handle handle = windows.open(DocumentedConsole::Kind(given));
        windows.setSlot(Slot::Output, handle);
        windows.setSlot(Slot::Error, handle);
    }
    windowsconsole::Writer writer(windows, 50ms, 1h);
    writer.start();
    windows.selectionMode(selecting);
    auto done
        = std::async(std::launch::async, [&] { return writer.write(StandardStream::Error, QStringLiteral("line\n")); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        windows.selectionMode(false);
        QFAIL("the write did not return");
    }
    QCOMPARE(done.get(), written);
    QCOMPARE(windows.console, console);
    QVERIFY(!windows.attached);
}

// A file or pipe given as standard output takes every line as UTF-8 with
// CR LF, and the console is never attached.
void tst_WindowsConsole::redirectedOutputIsNeverAttached()
{
    DocumentedConsole windows;
    windows.givenHandles = true;
    const Handle file = windows.open(DocumentedConsole::Kind::File);
    windows.setSlot(Slot::Output, file);
    windowsconsole::Writer writer(windows);
    writer.start();
    writer.write(StandardStream::Output, QStringLiteral("表格\n"));
    writer.write(StandardStream::Output, QStringLiteral("second\n"));
    QCOMPARE(windows.object(file)->written, QStringLiteral("表格\r\nsecond\r\n"));
    QCOMPARE(windows.attachCount, 0);
    QCOMPARE(windows.console, QString());
}

// A console in selection mode holds the write: the editor is attached, and
// closing the console would end it. The write is cancelled, the console let
// go and then left alone for a while; once it takes lines again, they come.
void tst_WindowsConsole::consoleThatHoldsTheWriteIsLetGo_data()
{
    QTest::addColumn<bool>("lateIntoTheWrite");
    QTest::newRow("held in the write") << false;
    // The writing thread had not entered WriteConsoleW when the time ran
    // out, so the first cancel finds nothing to cancel.
    QTest::newRow("cancelled before the write began") << true;
}

void tst_WindowsConsole::consoleThatHoldsTheWriteIsLetGo()
{
    QFETCH(bool, lateIntoTheWrite);
    using namespace std::chrono_literals;
    DocumentedConsole windows;
    if (lateIntoTheWrite)
        windows.duringWrite = [&] { QVERIFY(windows.waitForCancelBeforeWrite()); };
    {
        windowsconsole::Writer writer(windows, 50ms, 1h);
        writer.start();
        windows.selectionMode(true);
        QVERIFY(writeReturns(writer, windows, QStringLiteral("held\n")));
        QVERIFY(!windows.attached);
        QCOMPARE(windows.slot(Slot::Output), Handle(nullptr));
        // Left alone: not attached again while it rests.
        QVERIFY(writeReturns(writer, windows, QStringLiteral("dropped\n")));
        QCOMPARE(windows.attachCount, 1);
    }
    {
        windowsconsole::Writer writer(windows, 50ms, 0ms);
        QVERIFY(writeReturns(writer, windows, QStringLiteral("held\n")));
        windows.selectionMode(false);
        QVERIFY(writeReturns(writer, windows, QStringLiteral("taken\n")));
        QCOMPARE(windows.console, QStringLiteral("taken\n"));
        QVERIFY(!windows.attached);
        QVERIFY(!windows.ended);
    }
}

// CancelSynchronousIo sent as the console's selection ends: the write may
// have completed normally, and then went through. The line is whole, and
// the console is not left alone after it.
void tst_WindowsConsole::writeCompletedAsItWasCancelledCounts_data()
{
    QTest::addColumn<int>("heldInPiece"); // the console write, from 1, that the selection holds
    QTest::addColumn<int>("units");
    QTest::newRow("a short line") << 1 << 6;
    QTest::newRow("the second console write of a long line") << 2 << 10000;
}

void tst_WindowsConsole::writeCompletedAsItWasCancelledCounts()
{
    QFETCH(int, heldInPiece);
    QFETCH(int, units);
    using namespace std::chrono_literals;

    DocumentedConsole windows;
    windows.completesAsCancelled = true;
    int piece = 0;
    windows.duringWrite = [&] {
        if (++piece == heldInPiece)
            windows.selectionMode(true);
    };
    windowsconsole::Writer writer(windows, 50ms, 1h);
    writer.start();
    const QString line = QString(units - 1, QLatin1Char('x')) + QLatin1Char('\n');
    auto done = std::async(std::launch::async, [&] { return writer.write(StandardStream::Output, line); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        windows.selectionMode(false);
        QFAIL("the write did not return");
    }
    QVERIFY(done.get());
    windows.duringWrite = nullptr;
    QVERIFY(writeReturns(writer, windows, QStringLiteral("next\n")));
    QCOMPARE(windows.console, line + QStringLiteral("next\n"));
    QCOMPARE(windows.attachCount, 2);
    QVERIFY(!windows.attached);
}

// Windows 7 cannot cancel a console write, and a held one would keep the
// editor attached, to be ended with the console: it is never attached
// there, and lines to a file or pipe still go out.
void tst_WindowsConsole::windows7ConsoleNeverAttached()
{
    DocumentedConsole windows;
    windows.windows8OrLater = false;
    windowsconsole::Writer writer(windows);
    writer.start();
    writer.write(StandardStream::Output, QStringLiteral("dropped\n"));
    QCOMPARE(windows.attachCount, 0);
    QCOMPARE(windows.console, QString());
    const Handle file = windows.open(DocumentedConsole::Kind::File);
    windows.setSlot(Slot::Error, file);
    writer.write(StandardStream::Error, QStringLiteral("written\n"));
    QCOMPARE(windows.object(file)->written, QStringLiteral("written\r\n"));
}

void tst_WindowsConsole::parentConsoleOnlyWhileItLives_data()
{
    QTest::addColumn<bool>("endedBeforeStart");
    QTest::newRow("the parent ends while the editor runs") << false;
    QTest::newRow("the parent had ended, its id another console's") << true;
}

// Once the program that started the editor has ended, its id may name
// another process: lines must not go into that one's console, nor attach
// the editor to it.
void tst_WindowsConsole::parentConsoleOnlyWhileItLives()
{
    QFETCH(bool, endedBeforeStart);

    DocumentedConsole windows;
    windows.parentEnded = endedBeforeStart;
    windows.parentCreatedAfterUs = endedBeforeStart;
    windowsconsole::Writer writer(windows);
    writer.start();
    writer.write(StandardStream::Output, QStringLiteral("first\n"));
    windows.parentEnded = true;
    writer.write(StandardStream::Output, QStringLiteral("second\n"));
    writer.write(StandardStream::Output, QStringLiteral("third\n"));

    QCOMPARE(windows.console, endedBeforeStart ? QString() : QStringLiteral("first\n"));
    QCOMPARE(windows.otherConsole, QString());
    QCOMPARE(windows.attachCount, endedBeforeStart ? 0 : 1);
    QVERIFY(!windows.attached);
}

QTEST_GUILESS_MAIN(tst_WindowsConsole)
#include "tst_windowsconsole.moc"
