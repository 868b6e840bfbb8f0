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
// - AttachConsole puts new console handles into all three standard slots
//   (unless the process was started with handles of its own given);
// - FreeConsole closes the handles attaching put there and leaves their
//   values in the slots;
// - both reset the table of Ctrl+C handlers, and Ctrl+C typed in a console
//   ends every attached process that has no handler taking it;
// - a handle value that was closed is given to the next object opened;
// - a console in selection mode holds every write until it ends or the
//   write is cancelled from another thread.
class DocumentedConsole : public windowsconsole::System
{
public:
    enum class Kind { ConsoleInput, ConsoleOutput, File, Thread, Process };
    struct Object {
        Kind kind;
        QString written;
    };

    bool attached = false;
    bool parentHasConsole = true;
    bool handlerInstalled = false;
    bool ended = false;      // by an interrupt it did not take
    QString console;         // what the parent's console shows
    // The parent process: once it has ended and nothing holds it, its id
    // goes to another process, here one with a console of its own.
    static constexpr quint32 kParentId = 1234;
    bool parentEnded = false;
    bool parentCreatedAfterUs = false; // the id is already another process's
    QString otherConsole;              // what that other console shows
    int attachCount = 0;
    bool windows8OrLater = true;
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
            QTest::qFail("asked whether a process ended through a handle that is not the parent's", __FILE__,
                         __LINE__);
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
        attachedHandles = {open(Kind::ConsoleInput), open(Kind::ConsoleOutput), open(Kind::ConsoleOutput)};
        for (int i = 0; i < 3; ++i)
            slotValues[i] = attachedHandles[i];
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
    }
    void ignoreInterrupts() override { handlerInstalled = true; }
    Handle openConsoleOutput() override
    {
        return attached ? open(Kind::ConsoleOutput) : reinterpret_cast<Handle>(std::intptr_t(-1));
    }
    void closeHandle(Handle handle) override { objects.erase(reinterpret_cast<std::uintptr_t>(handle)); }
    bool writeConsole(Handle handle, const char16_t *units, quint32 count, quint32 *written) override
    {
        *written = 0;
        if (!isConsole(handle) || object(handle)->kind != Kind::ConsoleOutput)
            return false;
        if (duringWrite)
            duringWrite();
        std::unique_lock<std::mutex> lock(mutex);
        writing = true;
        changed.wait(lock, [this] { return !selecting || cancelled; });
        writing = false;
        if (std::exchange(cancelled, false))
            return false;
        (attachedToOther ? otherConsole : console) += QString::fromUtf16(units, int(count));
        *written = count;
        return true;
    }
    bool writeFile(Handle handle, const char *bytes, quint32 count, quint32 *written) override
    {
        *written = 0;
        auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == objects.end() || found->second.kind == Kind::Thread || found->second.kind == Kind::ConsoleInput)
            return false;
        if (duringWrite)
            duringWrite();
        const QString text = QString::fromUtf8(bytes, int(count));
        if (found->second.kind == Kind::ConsoleOutput)
            console += text;
        else
            found->second.written += text;
        *written = count;
        return true;
    }
    Handle currentThread() override { return open(Kind::Thread); }
    bool consoleWritesCancel() override { return windows8OrLater; }
    // Cancels the write only while it is under way: one that has not begun
    // yet is not cancelled, and then blocks as any other.
    void cancelSynchronousIo(Handle) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++cancelCalls;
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
    void interruptsNeverEndTheEditor_data();
    void interruptsNeverEndTheEditor();
    void redirectedOutputIsNeverAttached();
    void consoleThatHoldsTheWriteIsLetGo_data();
    void consoleThatHoldsTheWriteIsLetGo();
    void windows7ConsoleNeverAttached();
    void parentConsoleOnlyWhileItLives_data();
    void parentConsoleOnlyWhileItLives();
};

// Every line goes to the console, and none into the files the editor opened
// meanwhile under the values that FreeConsole closed in the slots: those an
// attach put there, or those of a console the process had from the start.
void tst_WindowsConsole::linesReachTheConsoleAndNoOtherHandle_data()
{
    QTest::addColumn<bool>("attachedAtStart");
    QTest::newRow("started from cmd without handles") << false;
    QTest::newRow("attached from the start, given standard error alone") << true;
}

void tst_WindowsConsole::linesReachTheConsoleAndNoOtherHandle()
{
    QFETCH(bool, attachedAtStart);

    DocumentedConsole windows;
    if (attachedAtStart) {
        windows.attachTo(DocumentedConsole::kParentId);
        windows.setSlot(Slot::Output, nullptr);
    }
    windowsconsole::Writer writer(windows);
    writer.start();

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

// A file or pipe given as standard output takes every line as UTF-8 with
// CR LF, and the console is never attached.
void tst_WindowsConsole::redirectedOutputIsNeverAttached()
{
    DocumentedConsole windows;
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
