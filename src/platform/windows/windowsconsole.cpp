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

// A blocked write is timed per piece, so a piece that went through is progress.
constexpr int kConsolePieceUnits = 4096;

constexpr std::chrono::milliseconds kCancelAgain(100);

const Slot kSlots[3] = {Slot::Input, Slot::Output, Slot::Error};

bool isValid(Handle handle)
{
    return handle != nullptr && handle != reinterpret_cast<Handle>(std::intptr_t(-1));
}

} // namespace

// Cancels a blocked console write, then again every kCancelAgain until it returns:
// the writer may not be inside WriteConsoleW yet. After disarm() it cancels nothing.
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
    // The slots hold what the process was given or set: writeToParentConsole
    // takes out what attaching puts there.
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
            // A console not attached to, or a dead value: its slots are emptied, as
            // the value may go to the next object opened, a saved file too.
            for (const Slot slot : kSlots) {
                if (system.standardHandle(slot) == handle)
                    system.setStandardHandle(slot, nullptr);
            }
            break;
        }
    }
    return writeToParentConsole(text);
}

// Attached only while writing, as an attached process ends with the console; only
// while the parent lives, as its id may then go to another process.
bool Writer::writeToParentConsole(const QString &text)
{
    // A console that did not take the last line (selection mode) rests.
    if (!parentConsoleUsable || parentGone || std::chrono::steady_clock::now() < restUntil)
        return false;
    if (system.hasEnded(parent)) {
        parentGone = true;
        system.closeHandle(parent);
        return false;
    }
    // The slots, put back after FreeConsole; console handles, which freeing
    // closes, are left empty.
    Handle given[3];
    for (int i = 0; i < 3; ++i) {
        const Handle handle = system.standardHandle(kSlots[i]);
        given[i] = isValid(handle) && system.isConsole(handle) ? nullptr : handle;
    }
    // AttachConsole and FreeConsole reset the Ctrl+C handlers: ours goes back at
    // once. Already attached (as under wine) is as good, and let go after the write.
    const Attach attach = system.attachTo(parentId);
    system.ignoreInterrupts();
    if (attach == Attach::NoConsole)
        return false;
    // Through a handle of its own: FreeConsole closes the ones attaching put in the slots.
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

// A bounded write that the console holds up is cancelled, the rest dropped.
Writer::Taken Writer::writeToConsole(Handle console, const QString &text, bool bounded)
{
    Handle thread = nullptr;
    if (bounded && !watchdog) {
        try {
            auto created = std::make_shared<Watchdog>(system);
            std::thread([created] { created->run(); }).detach();
            watchdog = std::move(created);
        } catch (const std::exception &) { // no thread: written without a bound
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
        // Cancelled, it fails with ERROR_OPERATION_ABORTED; completed despite
        // the cancel, it went through.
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
