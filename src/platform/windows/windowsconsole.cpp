#include "platform/windows/windowsconsole.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace windowsconsole {

namespace {

// A console write that blocks is cancelled between pieces of this many
// units, so that a piece that went through counts as progress.
constexpr int kConsolePieceUnits = 4096;

// How often a write that has been cancelled once is cancelled again.
constexpr std::chrono::milliseconds kCancelAgain(100);

const Slot kSlots[3] = {Slot::Input, Slot::Output, Slot::Error};

bool isValid(Handle handle)
{
    return handle != nullptr && handle != reinterpret_cast<Handle>(std::intptr_t(-1));
}

} // namespace

// Cancels the writing thread's blocked console write once it has taken
// nothing for a while, and again every kCancelAgain until the write
// returns: CancelSynchronousIo cancels only a call already under way, and
// the writing thread may not have entered WriteConsoleW yet (preempted, or
// paging). A thread of its own, started at the first write into the parent
// console; once disarm() has returned it cancels nothing more.
class Writer::Watchdog
{
public:
    explicit Watchdog(System &system)
        : system(system)
    {
    }

    void arm(Handle thread, std::chrono::milliseconds timeout)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        target = thread;
        deadline = std::chrono::steady_clock::now() + timeout;
        armed = true;
        changed.notify_one();
    }

    void disarm()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        armed = false;
    }

    void stop()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        changed.notify_one();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (!armed) {
                changed.wait(lock);
            } else if (changed.wait_until(lock, deadline) == std::cv_status::timeout && armed
                       && std::chrono::steady_clock::now() >= deadline) {
                system.cancelSynchronousIo(target);
                deadline = std::chrono::steady_clock::now() + kCancelAgain;
            }
        }
    }

private:
    System &system;
    std::mutex mutex;
    std::condition_variable changed;
    Handle target = nullptr;
    std::chrono::steady_clock::time_point deadline;
    bool armed = false;
    bool stopping = false;
};

Writer::Writer(System &system, std::chrono::milliseconds consoleTimeout, std::chrono::milliseconds consoleRest)
    : system(system)
    , consoleTimeout(consoleTimeout)
    , consoleRest(consoleRest)
    , parentConsoleUsable(system.consoleWritesCancel())
{
    parentGone = !system.openParent(&parent, &parentId);
}

Writer::~Writer()
{
    if (watchdog)
        watchdog->stop();
    if (!parentGone)
        system.closeHandle(parent);
}

void Writer::start()
{
    system.ignoreInterrupts();
}

bool Writer::write(StandardStream stream, const QString &text)
{
    // The slots hold what the process was given at start, or what it set
    // itself: the values a console attach puts there are taken out again.
    const Handle handle = system.standardHandle(stream == StandardStream::Output ? Slot::Output : Slot::Error);
    if (isValid(handle)) {
        if (system.isConsole(handle))
            return writeToConsole(handle, text, false) != Taken::None;
        switch (writeToFile(handle, text)) {
        case FileWrite::Written:
            return true;
        case FileWrite::Nothing:
            return false;
        case FileWrite::Unusable:
            // Console handles inherited from a console the process is not
            // attached to, or a value naming nothing, which WriteFile
            // refuses with ERROR_INVALID_HANDLE: no handle at all. The slots
            // that hold it are emptied, as the value may be given to the
            // next object opened, a file being saved among them.
            for (const Slot slot : kSlots) {
                if (system.standardHandle(slot) == handle)
                    system.setStandardHandle(slot, nullptr);
            }
            break;
        }
    }
    return writeToParentConsole(text);
}

// The editor is a windowed program: started from a console (cmd does not
// wait for it), it has no standard handles of its own unless they were
// redirected. It then writes to the console it was started from, as a
// console program would, but holds that console only while it writes: a
// process attached to a console is ended with it when the console window
// closes, whatever its handler answers, and is sent the interrupts typed
// there. Only while the parent lives: once it has ended, its id may be
// given to another process, whose console is none of the editor's.
bool Writer::writeToParentConsole(const QString &text)
{
    // A console that did not take the last line (it is in selection mode)
    // is not held again at once.
    if (!parentConsoleUsable || parentGone || std::chrono::steady_clock::now() < restUntil)
        return false;
    if (system.hasEnded(parent)) {
        parentGone = true;
        system.closeHandle(parent);
        return false;
    }
    // What the slots hold, to be put back after FreeConsole; but a handle
    // of a console the process had already is closed by freeing it, and its
    // slot is left empty instead.
    Handle given[3];
    for (int i = 0; i < 3; ++i) {
        const Handle handle = system.standardHandle(kSlots[i]);
        given[i] = isValid(handle) && system.isConsole(handle) ? nullptr : handle;
    }
    // Attaching and freeing reset the table of Ctrl+C handlers; ours goes
    // back in at once each time. Already attached (wine attaches a windowed
    // program to its parent's console from the start) is as good: it is let
    // go after the write.
    const Attach attach = system.attachTo(parentId);
    system.ignoreInterrupts();
    if (attach == Attach::NoConsole)
        return false;
    // Written only through a handle opened for this write: the handles
    // attaching put into the slots are closed by FreeConsole, and their
    // values may then name any other object, such as a file being saved.
    bool opened = false;
    Taken taken = Taken::None;
    const Handle console = system.openConsoleOutput();
    if (isValid(console)) {
        opened = true;
        taken = writeToConsole(console, text, true);
        system.closeHandle(console);
    }
    system.freeConsole();
    system.ignoreInterrupts();
    for (int i = 0; i < 3; ++i)
        system.setStandardHandle(kSlots[i], given[i]);
    if (opened && taken != Taken::All)
        restUntil = std::chrono::steady_clock::now() + consoleRest;
    return taken != Taken::None;
}

// How much of the text the console took; a bounded write that it holds up
// is cancelled, and the rest of the text dropped.
Writer::Taken Writer::writeToConsole(Handle console, const QString &text, bool bounded)
{
    Handle thread = nullptr;
    if (bounded && !watchdog) {
        try {
            auto created = std::make_shared<Watchdog>(system);
            std::thread([created] { created->run(); }).detach();
            watchdog = std::move(created);
        } catch (const std::exception &) { // std::system_error, or std::bad_alloc
            // Written without a bound, as a console program would.
        }
    }
    if (bounded && watchdog)
        thread = system.currentThread();
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const quint32 total = quint32(text.size());
    quint32 left = total;
    while (left > 0) {
        const quint32 count = std::min<quint32>(left, kConsolePieceUnits);
        quint32 written = 0;
        if (isValid(thread))
            watchdog->arm(thread, consoleTimeout);
        // A write that CancelSynchronousIo cancelled fails with
        // ERROR_OPERATION_ABORTED; one that completed although the cancel
        // was sent went through.
        const quint32 error = system.writeConsole(console, units, count, &written);
        if (isValid(thread))
            watchdog->disarm();
        if (error != kSucceeded || written == 0)
            break;
        units += written;
        left -= std::min(written, left);
    }
    if (isValid(thread))
        system.closeHandle(thread);
    return left == 0 ? Taken::All : left == total ? Taken::None : Taken::Part;
}

Writer::FileWrite Writer::writeToFile(Handle file, const QString &text)
{
    const QByteArray bytes = QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8();
    const char *data = bytes.constData();
    const quint32 total = quint32(bytes.size());
    quint32 left = total;
    while (left > 0) {
        quint32 written = 0;
        const quint32 error = system.writeFile(file, data, left, &written);
        if (error == kInvalidHandle && left == total)
            return FileWrite::Unusable;
        if (error != kSucceeded || written == 0)
            break;
        data += written;
        left -= std::min(written, left);
    }
    return left < total || total == 0 ? FileWrite::Written : FileWrite::Nothing;
}

} // namespace windowsconsole
