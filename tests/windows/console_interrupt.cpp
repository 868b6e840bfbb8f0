// Starts the editor from a console, then types Ctrl+C and Ctrl+Break there
// as a user who goes on to use the console would. The editor must still be
// running after each. It is started three ways: as cmd starts a windowed
// program (the same console, no wait, the console's handles inherited),
// with and without --runtype, the keys typed once its window is up; and
// with no standard handles at all, the keys typed once its line is in the
// console. Prints what it saw; exits 0 when the editor lived through all.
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

struct WindowSearch {
    DWORD process;
    bool found;
};

BOOL CALLBACK findVisibleWindow(HWND window, LPARAM parameter)
{
    auto *search = reinterpret_cast<WindowSearch *>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process && IsWindowVisible(window)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

bool windowShown(DWORD process)
{
    WindowSearch search{process, false};
    EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool stillRunning(HANDLE process)
{
    return WaitForSingleObject(process, 2000) == WAIT_TIMEOUT;
}

enum class Start { AsCmd, AsCmdWithRuntype, WithoutHandles };

bool survivesInterrupts(const std::wstring &program, Start start)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    if (start != Start::AsCmd)
        commandLine += std::wstring(L" --runtype ") + kMarker;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // No standard handles, as a windowed program started from cmd has none
    // on Windows.
    if (start == Start::WithoutHandles)
        startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION editor = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &editor)) {
        std::printf("the editor could not be started: error %lu\n", GetLastError());
        return false;
    }
    const char *const name = start == Start::AsCmd ? "as cmd starts it"
        : start == Start::AsCmdWithRuntype         ? "as cmd starts it, with --runtype"
                                                   : "without standard handles";
    bool ready = false;
    for (int i = 0; i < 300 && !ready; ++i) {
        ready = start == Start::WithoutHandles ? consoleShows(kMarker) : windowShown(editor.dwProcessId);
        if (!ready)
            Sleep(100);
    }
    std::printf("%s: %s: %s\n", name,
                start == Start::WithoutHandles ? "the editor wrote its line into the console" : "its window is up",
                ready ? "yes" : "no");
    DWORD attached[8];
    std::printf("%s: processes attached to the console: %lu\n", name, GetConsoleProcessList(attached, 8));
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const bool afterCtrlC = stillRunning(editor.hProcess);
    std::printf("%s: running after Ctrl+C: %s\n", name, afterCtrlC ? "yes" : "no");
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);
    const bool afterCtrlBreak = stillRunning(editor.hProcess);
    std::printf("%s: running after Ctrl+Break: %s\n", name, afterCtrlBreak ? "yes" : "no");
    TerminateProcess(editor.hProcess, 0);
    WaitForSingleObject(editor.hProcess, 5000);
    CloseHandle(editor.hThread);
    CloseHandle(editor.hProcess);
    return ready && afterCtrlC && afterCtrlBreak;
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
    bool survived = true;
    for (Start start : {Start::AsCmd, Start::AsCmdWithRuntype, Start::WithoutHandles})
        survived = survivesInterrupts(argv[1], start) && survived;
    return survived ? 0 : 1;
}
