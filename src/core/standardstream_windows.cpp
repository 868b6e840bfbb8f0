// Standard streams on Windows. A console is given UTF-16, which it shows
// whatever its code page (936 on a Chinese desktop); a file or a pipe gets
// UTF-8 with CR LF line breaks, the same bytes as a saved table.
#include "standardstream.h"

#include <QByteArray>
#include <QString>

#include <windows.h>

namespace {

bool isValid(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

DWORD handleId(StandardStream stream)
{
    return stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

void writeToConsole(HANDLE console, const QString &text)
{
    const auto *units = reinterpret_cast<const wchar_t *>(text.utf16());
    DWORD left = DWORD(text.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(console, units, left, &written, nullptr) || written == 0)
            return;
        units += written;
        left -= written;
    }
}

// Ctrl+C and Ctrl+Break typed in the console the editor was started from
// are meant for whatever the user runs there next, never for the editor and
// its unsaved table.
BOOL WINAPI ignoreInterrupts(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// The editor is a windowed program: started from a console (cmd does not
// wait for it), it has no standard handles of its own unless they were
// redirected. It then writes to the console it was started from, as a
// console program would, but holds that console only while it writes: a
// process attached to a console is ended with it when the console window
// closes, and may be sent the interrupts typed there.
void writeToParentConsole(const QString &text)
{
    static const bool handlerInstalled = SetConsoleCtrlHandler(ignoreInterrupts, TRUE);
    Q_UNUSED(handlerInstalled)
    // Already attached (wine attaches a windowed program to its parent's
    // console from the start) is as good: it is let go after the write.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (isValid(console)) {
        writeToConsole(console, text);
        CloseHandle(console);
    }
    FreeConsole();
}

void writeToFile(HANDLE file, const QString &text)
{
    const QByteArray bytes = QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8();
    const char *data = bytes.constData();
    DWORD left = DWORD(bytes.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, left, &written, nullptr) || written == 0)
            return;
        data += written;
        left -= written;
    }
}

} // namespace

void writeStandardStream(StandardStream stream, const QString &text)
{
    const HANDLE handle = GetStdHandle(handleId(stream));
    if (!isValid(handle)) {
        writeToParentConsole(text);
        return;
    }
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode))
        writeToConsole(handle, text);
    else
        writeToFile(handle, text);
}
