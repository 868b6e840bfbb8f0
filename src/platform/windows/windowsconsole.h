#ifndef WINDOWSCONSOLE_H
#define WINDOWSCONSOLE_H

#include "platform/standardstream.h"

#include <QtGlobal>
#include <chrono>
#include <memory>

class QString;

// How the editor's lines reach a Windows standard handle or its parent's console,
// over a table of console calls: standardstream_windows.cpp makes the real ones.
namespace windowsconsole {

using Handle = void *;

enum class Slot { Input, Output, Error };

// The Win32 errors the steps tell apart.
constexpr quint32 kSucceeded = 0;
constexpr quint32 kInvalidHandle = 6;      // ERROR_INVALID_HANDLE
constexpr quint32 kOperationAborted = 995; // ERROR_OPERATION_ABORTED

enum class Attach {
    Attached,        // to the parent's console, which filled the standard slots
    AlreadyAttached, // the process had a console already
    NoConsole,       // the parent has none, or it is gone
};

// The console calls, one to one.
class System
{
public:
    virtual ~System() = default;
    virtual Handle standardHandle(Slot slot) = 0;                 // GetStdHandle
    virtual void setStandardHandle(Slot slot, Handle handle) = 0; // SetStdHandle
    virtual bool isConsole(Handle handle) = 0;                    // GetConsoleMode
    // The parent process and its id; false when there is none or the process
    // of that id is younger than this one (the id was reused).
    virtual bool openParent(Handle *process, quint32 *id) = 0;
    virtual bool hasEnded(Handle process) = 0;      // WaitForSingleObject(process, 0)
    virtual Attach attachTo(quint32 processId) = 0; // AttachConsole(processId)
    virtual void freeConsole() = 0;                 // FreeConsole
    // SetConsoleCtrlHandler with a handler that takes Ctrl+C and Ctrl+Break.
    virtual void ignoreInterrupts() = 0;
    virtual Handle openConsoleOutput() = 0; // CreateFileW(L"CONOUT$")
    virtual void closeHandle(Handle handle) = 0;
    // WriteConsoleW and WriteFile: kSucceeded, else GetLastError().
    virtual quint32 writeConsole(Handle console, const char16_t *units, quint32 count, quint32 *written) = 0;
    virtual quint32 writeFile(Handle file, const char *bytes, quint32 count, quint32 *written) = 0;
    // The calling thread, for cancelSynchronousIo; released with closeHandle.
    virtual Handle currentThread() = 0;
    virtual void cancelSynchronousIo(Handle thread) = 0; // CancelSynchronousIo
    // Whether CancelSynchronousIo cancels a console write (Windows 8 and later).
    virtual bool consoleWritesCancel() = 0;
};

// One thread at a time calls write().
class Writer
{
public:
    // A parent-console write that takes nothing for consoleTimeout is
    // cancelled, and that console left alone for consoleRest.
    explicit Writer(System &system, std::chrono::milliseconds consoleTimeout = std::chrono::seconds(1),
                    std::chrono::milliseconds consoleRest = std::chrono::seconds(10));
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // What the process does once at start, before any line.
    void start();
    // Whether any of the text reached a console, a file or a pipe.
    bool write(StandardStream stream, const QString &text);

private:
    class Watchdog;
    enum class Taken { All, Part, None };
    enum class FileWrite { Written, Nothing, Unusable };

    bool writeToParentConsole(const QString &text);
    Taken writeToConsole(Handle console, const QString &text, bool bounded);
    FileWrite writeToFile(Handle file, const QString &text);

    System &system;
    const std::chrono::milliseconds consoleTimeout;
    const std::chrono::milliseconds consoleRest;
    // False where a console write cannot be cancelled (Windows 7), as one held
    // would keep the editor attached.
    const bool parentConsoleUsable;
    // Held open so that its id goes to no other process meanwhile.
    Handle parent = nullptr;
    quint32 parentId = 0;
    bool parentGone = true;
    std::chrono::steady_clock::time_point restUntil{};
    std::shared_ptr<Watchdog> watchdog;
};

} // namespace windowsconsole

#endif
