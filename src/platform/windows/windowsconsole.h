#ifndef WINDOWSCONSOLE_H
#define WINDOWSCONSOLE_H

#include "platform/standardstream.h"

#include <QtGlobal>
#include <chrono>
#include <memory>

class QString;

// How the editor's lines reach a Windows standard handle, or the console the
// editor was started from, in terms of the console calls it makes. Windows
// does things here that wine does not (FreeConsole closes the handles that
// attaching put into the standard slots but leaves their values there;
// attaching and freeing reset the process's Ctrl+C handlers; a console in
// selection mode blocks every write), so the steps are kept apart from the
// calls: standardstream_windows.cpp makes the real ones, and a test a model
// of what Windows documents.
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
    virtual Handle standardHandle(Slot slot) = 0;                // GetStdHandle
    virtual void setStandardHandle(Slot slot, Handle handle) = 0; // SetStdHandle
    virtual bool isConsole(Handle handle) = 0;                   // GetConsoleMode
    // The process that started this one, opened for SYNCHRONIZE and
    // PROCESS_QUERY_LIMITED_INFORMATION, with its id; false when there is
    // none, or when the process of that id was created after this one (the
    // parent had ended and its id gone to another process).
    virtual bool openParent(Handle *process, quint32 *id) = 0;
    virtual bool hasEnded(Handle process) = 0;      // WaitForSingleObject(process, 0)
    virtual Attach attachTo(quint32 processId) = 0; // AttachConsole(processId)
    virtual void freeConsole() = 0;                              // FreeConsole
    // SetConsoleCtrlHandler with a handler that takes Ctrl+C and Ctrl+Break.
    virtual void ignoreInterrupts() = 0;
    virtual Handle openConsoleOutput() = 0; // CreateFileW(L"CONOUT$")
    virtual void closeHandle(Handle handle) = 0;
    // WriteConsoleW and WriteFile: kSucceeded, or GetLastError() when the
    // call failed.
    virtual quint32 writeConsole(Handle console, const char16_t *units, quint32 count, quint32 *written) = 0;
    virtual quint32 writeFile(Handle file, const char *bytes, quint32 count, quint32 *written) = 0;
    // The calling thread, for cancelSynchronousIo from another one; released
    // with closeHandle.
    virtual Handle currentThread() = 0;
    virtual void cancelSynchronousIo(Handle thread) = 0; // CancelSynchronousIo
    // Whether CancelSynchronousIo can cancel a console write: from Windows 8
    // on, where console I/O goes through the I/O manager (condrv).
    virtual bool consoleWritesCancel() = 0;
};

// Writes the lines. One thread at a time calls write(); the console is
// attached only for the moment a piece of text is written to it.
class Writer
{
public:
    // Opens the parent process. A write into the parent console that takes
    // no unit for `consoleTimeout` is cancelled; the console is then left
    // alone for `consoleRest`.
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
    // A console write that cannot be cancelled could hold the editor
    // attached for good: there the parent console is never attached.
    const bool parentConsoleUsable;
    // The parent, held open from the start so that its id goes to no other
    // process while the editor may still attach by it; once it has ended,
    // its console is never attached again.
    Handle parent = nullptr;
    quint32 parentId = 0;
    bool parentGone = true;
    std::chrono::steady_clock::time_point restUntil{};
    std::shared_ptr<Watchdog> watchdog;
};

} // namespace windowsconsole

#endif
