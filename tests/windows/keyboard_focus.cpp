// Says where typed keys go now, for the desktop tests that type into the
// editor's dialogs under wine: prints the title of the foreground window and
// the window class of the control in it that has the keyboard focus, as
// "TITLE<TAB>CLASS" in UTF-8; either is empty when there is none. Wine
// without a window manager leaves the X input focus at PointerRoot, so the
// X server cannot tell the tests this; Windows routes keys to the focus of
// the foreground window's thread (GetGUIThreadInfo).
//
// Usage: keyboard_focus
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr, nullptr);
    bytes.resize(size_t(size - 1));
    return bytes;
}

} // namespace

int main()
{
    wchar_t title[256] = {};
    wchar_t className[256] = {};
    if (const HWND foreground = GetForegroundWindow()) {
        GetWindowTextW(foreground, title, 256);
        GUITHREADINFO thread = {};
        thread.cbSize = sizeof thread;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &thread) && thread.hwndFocus
            && GetAncestor(thread.hwndFocus, GA_ROOT) == foreground)
            GetClassNameW(thread.hwndFocus, className, 256);
    }
    // Unconverted bytes: the C runtime's text mode would end the line with CR LF.
    const std::string line = utf8(title) + '\t' + utf8(className) + '\n';
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr) ? 0 : 1;
}
