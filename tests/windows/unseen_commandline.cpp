// Starts the editor as Explorer does ("Open with", a file dropped on it):
// no console to attach to and no standard handles. A command line it
// refuses, and --help, must then show their text in a message box, and the
// editor must end with the status it ends with elsewhere once the box is
// answered, without ever showing its main window. Prints what it saw; exits
// 0 when every case held.
//
// Usage: unseen_commandline PATH\TO\orvanel.exe
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    DWORD process;
    HWND box = nullptr;
    int others = 0; // visible windows of the process that are no message box
};

BOOL CALLBACK findWindows(HWND window, LPARAM parameter)
{
    auto *search = reinterpret_cast<Search *>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsWindowVisible(window))
        return TRUE;
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (std::wstring(className) == L"#32770")
        search->box = window;
    else
        ++search->others;
    return TRUE;
}

BOOL CALLBACK gatherText(HWND child, LPARAM parameter)
{
    wchar_t text[4096] = {};
    GetWindowTextW(child, text, 4096);
    *reinterpret_cast<std::wstring *>(parameter) += text;
    return TRUE;
}

bool shownAndEnded(const std::wstring &program, const wchar_t *arguments, const wchar_t *expected, DWORD status)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Every standard handle null. CreateProcessW takes the handles of
    // STARTF_USESTDHANDLES only with inheritance on, as documented.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION editor = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &editor)) {
        std::printf("the editor could not be started: error %lu\n", GetLastError());
        return false;
    }
    Search search{editor.dwProcessId};
    for (int i = 0; i < 300 && !search.box && WaitForSingleObject(editor.hProcess, 100) == WAIT_TIMEOUT; ++i) {
        search = Search{editor.dwProcessId};
        EnumWindows(findWindows, reinterpret_cast<LPARAM>(&search));
    }
    std::wstring shown;
    if (search.box)
        EnumChildWindows(search.box, gatherText, reinterpret_cast<LPARAM>(&shown));
    const bool says = shown.find(expected) != std::wstring::npos;
    std::printf("%ls: a message box: %s; it shows \"%ls\": %s; other windows: %d\n", arguments,
                search.box ? "yes" : "no", expected, says ? "yes" : "no", search.others);
    if (search.box)
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    DWORD exitStatus = STILL_ACTIVE;
    if (WaitForSingleObject(editor.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(editor.hProcess, &exitStatus);
    else
        TerminateProcess(editor.hProcess, 1);
    std::printf("%ls: ended with status %lu (expected %lu)\n", arguments, exitStatus, status);
    CloseHandle(editor.hThread);
    CloseHandle(editor.hProcess);
    return search.box && says && search.others == 0 && exitStatus == status;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: unseen_commandline PATH\\TO\\orvanel.exe\n");
        return 2;
    }
    // As Explorer, which has no console for the editor to attach to.
    FreeConsole();
    bool held = shownAndEnded(argv[1], L"table.csv", L"unrecognized arguments: table.csv", 2);
    held = shownAndEnded(argv[1], L"--help", L"--runtype RUNTYPE", 0) && held;
    return held ? 0 : 1;
}
