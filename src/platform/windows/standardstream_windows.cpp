// Standard streams on Windows: a console gets UTF-16, a file or a pipe UTF-8 with CR LF.
#include "platform/standardstream.h"

#include "platform/windows/windowsconsole.h"

#include <QString>

#include <windows.h>
#include <tlhelp32.h>
#include <versionhelpers.h>

namespace {

using windowsconsole::Attach;
using windowsconsole::Handle;
using windowsconsole::Slot;

// Writer compares the results of writeConsole and writeFile with windowsconsole's constants, so
// the build stops if they differ from Windows' own.
static_assert(windowsconsole::kSucceeded == ERROR_SUCCESS, "");
static_assert(windowsconsole::kInvalidHandle == ERROR_INVALID_HANDLE, "");
static_assert(windowsconsole::kOperationAborted == ERROR_OPERATION_ABORTED, "");

// Ctrl+C and Ctrl+Break typed in the console it was started from are never
// meant for the editor and its unsaved table.
BOOL WINAPI ignoreInterruptEvents(DWORD event)
{
    // TRUE ends the handling before the default handler, which would end the process. Other
    // events, such as the console closing, still pass on.
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

DWORD slotId(Slot slot)
{
    switch (slot) {
    case Slot::Input:
        return STD_INPUT_HANDLE;
    case Slot::Output:
        return STD_OUTPUT_HANDLE;
    // Leaves the switch so that every path ends in a return.
    case Slot::Error:
        break;
    }
    return STD_ERROR_HANDLE;
}

// The id of the process that started this one, 0 when it cannot be told.
DWORD parentProcessId()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL found = Process32FirstW(snapshot, &entry); found; found = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

// If the times can't be read, the result stays zero, which compares as earlier than any real time.
FILETIME created(HANDLE process)
{
    FILETIME creation = {}, exit = {}, kernel = {}, user = {};
    GetProcessTimes(process, &creation, &exit, &kernel, &user);
    return creation;
}

// Thin wrappers over Windows; the order of attaching, writing and letting go is kept by Writer.
class Win32Console : public windowsconsole::System
{
public:
    Handle standardHandle(Slot slot) override { return GetStdHandle(slotId(slot)); }
    void setStandardHandle(Slot slot, Handle handle) override { SetStdHandle(slotId(slot), handle); }
    bool isConsole(Handle handle) override
    {
        // The mode itself is unused: the call succeeds for console handles and fails for files and
        // pipes.
        DWORD mode = 0;
        return GetConsoleMode(handle, &mode);
    }
    bool openParent(Handle *process, quint32 *id) override
    {
        const DWORD parentId = parentProcessId();
        if (parentId == 0)
            return false;
        // SYNCHRONIZE is for the wait in hasEnded, the query right for reading the creation time.
        // On success the handle is the caller's to close.
        const HANDLE parent = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parentId);
        if (!parent)
            return false;
        // A parent that ended before it was opened may have left its id to
        // a process made since, after this one.
        const FILETIME parentCreated = created(parent);
        const FILETIME selfCreated = created(GetCurrentProcess());
        // A real parent is older: if this process began at 10:00:03 and the one opened at
        // 10:00:05, the id was reused. Equal times are refused too.
        if (CompareFileTime(&parentCreated, &selfCreated) >= 0) {
            CloseHandle(parent);
            return false;
        }
        *process = parent;
        *id = parentId;
        return true;
    }
    // A zero timeout only polls. A failed wait also counts as ended.
    bool hasEnded(Handle process) override { return WaitForSingleObject(process, 0) != WAIT_TIMEOUT; }
    Attach attachTo(quint32 processId) override
    {
        if (AttachConsole(processId))
            return Attach::Attached;
        // Access denied is how AttachConsole reports that this process already has a console.
        return GetLastError() == ERROR_ACCESS_DENIED ? Attach::AlreadyAttached : Attach::NoConsole;
    }
    void freeConsole() override { FreeConsole(); }
    void ignoreInterrupts() override { SetConsoleCtrlHandler(ignoreInterruptEvents, TRUE); }
    Handle openConsoleOutput() override
    {
        // CONOUT$ names the attached console's screen even when standard output is redirected.
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }
    void closeHandle(Handle handle) override { CloseHandle(handle); }
    quint32 writeConsole(Handle console, const char16_t *units, quint32 count, quint32 *written) override
    {
        DWORD done = 0;
        const bool wrote = WriteConsoleW(console, units, count, &done, nullptr);
        *written = wrote ? done : 0;
        return wrote ? ERROR_SUCCESS : GetLastError();
    }
    quint32 writeFile(Handle file, const char *bytes, quint32 count, quint32 *written) override
    {
        DWORD done = 0;
        const bool wrote = WriteFile(file, bytes, count, &done, nullptr);
        *written = wrote ? done : 0;
        return wrote ? ERROR_SUCCESS : GetLastError();
    }
    Handle currentThread() override
    {
        HANDLE thread = nullptr;
        // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so the
        // watchdog would cancel its own calls; the duplicate names this thread for good.
        // CancelSynchronousIo needs THREAD_TERMINATE, and the caller closes the handle.
        if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, THREAD_TERMINATE,
                             FALSE, 0))
            return nullptr;
        return thread;
    }
    void cancelSynchronousIo(Handle thread) override { CancelSynchronousIo(thread); }
    // Asked once, as Writer is made; where false, the parent's console is never written to.
    bool consoleWritesCancel() override { return IsWindows8OrGreater(); }
};

windowsconsole::Writer &writer()
{
    // Never destroyed: its thread may still be in a write at exit.
    static windowsconsole::Writer *const shared = new windowsconsole::Writer(*new Win32Console);
    return *shared;
}

} // namespace

void prepareStandardStreams()
{
    // The first use makes the Writer, which opens the parent process then, early in its life.
    writer().start();
}

void writeStandardStream(StandardStream stream, const QString &text)
{
    // The result is dropped: text that nothing takes is lost without a word.
    writer().write(stream, text);
}

void showStandardStream(StandardStream stream, const QString &text, const QString &title)
{
    // Text taken in part counts as shown, so the box appears only when none of it got out.
    if (writer().write(stream, text))
        return;
    const UINT icon = stream == StandardStream::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()),
                reinterpret_cast<const wchar_t *>(title.utf16()), MB_OK | icon);
}
