// Starts the editor from a console as cmd does (the same console, no wait,
// no standard handles of its own), waits for the line it writes into that
// console, then types Ctrl+C and Ctrl+Break there as a user who goes on to
// use the console would. The editor must still be running after each.
// Prints what it saw; exits 0 when the editor lived through both.
//
// Usage: console_interrupt PATH\TO\orvanel.exe
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t kMarker[] = L"console-interrupt-check";

// The helper itself lives through what it types, as cmd does.
BOOL WINAPI ignoreInterrupts(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

bool consoleShows(const wchar_t *text)
{
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return false;
    CONSOLE_SCREEN_BUFFER_INFO info;
    bool shows = false;
    if (GetConsoleScreenBufferInfo(console, &info)) {
        const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.dwCursorPosition.Y + 1);
        std::wstring shown(cells, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(console, &shown[0], cells, COORD{0, 0}, &read);
        shows = shown.find(text) != std::wstring::npos;
    }
    CloseHandle(console);
    return shows;
}

bool stillRunning(HANDLE process)
{
    return WaitForSingleObject(process, 2000) == WAIT_TIMEOUT;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: console_interrupt PATH\\TO\\orvanel.exe\n");
        return 2;
    }
    // A console of its own, which the editor finds as its parent's.
    FreeConsole();
    if (!AllocConsole()) {
        std::fprintf(stderr, "no console could be made\n");
        return 2;
    }
    SetConsoleCtrlHandler(ignoreInterrupts, TRUE);
    std::wstring commandLine = std::wstring(L"\"") + argv[1] + L"\" --runtype " + kMarker;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // No standard handles, as a windowed program started from cmd has none.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION editor = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &editor)) {
        std::fprintf(stderr, "the editor could not be started: error %lu\n", GetLastError());
        return 2;
    }
    bool wrote = false;
    for (int i = 0; i < 300 && !wrote; ++i) {
        wrote = consoleShows(kMarker);
        if (!wrote)
            Sleep(100);
    }
    std::printf("the editor wrote its line into the console: %s\n", wrote ? "yes" : "no");
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const bool afterCtrlC = stillRunning(editor.hProcess);
    std::printf("running after Ctrl+C: %s\n", afterCtrlC ? "yes" : "no");
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);
    const bool afterCtrlBreak = stillRunning(editor.hProcess);
    std::printf("running after Ctrl+Break: %s\n", afterCtrlBreak ? "yes" : "no");
    TerminateProcess(editor.hProcess, 0);
    CloseHandle(editor.hThread);
    CloseHandle(editor.hProcess);
    return wrote && afterCtrlC && afterCtrlBreak ? 0 : 1;
}
