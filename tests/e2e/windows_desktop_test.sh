#!/usr/bin/env bash
# Drives the Windows build of the editor under wine, on a virtual X screen,
# the way a person would: its real Windows platform plugin and the file
# dialogs it shows on Windows, xdotool as mouse and keyboard, xclip reading
# the clipboard (wine shares the X clipboard).
#
# Usage (DISPLAY and WINEPREFIX set, as scripts/windows/with-wine does):
#   tests/e2e/windows_desktop_test.sh PATH/TO/orvanel.exe PATH/TO/keyboard_focus.exe
# (keyboard_focus.exe: tests/windows/keyboard_focus.cpp, built beside the tests)
#
# Prints PASS or FAIL for every scenario and "N passed, M failed" at the end;
# exits non-zero when a scenario failed. The scenarios run in order against
# one run of the program.
set -euo pipefail
shopt -s inherit_errexit

(($# == 2)) || { echo "usage: $0 PATH/TO/orvanel.exe PATH/TO/keyboard_focus.exe" >&2; exit 2; }
program=$(realpath "$1")
keyboard_focus=$(realpath "$2")
[[ -n ${DISPLAY:-} && -n ${WINEPREFIX:-} ]] || { echo "$0: DISPLAY and WINEPREFIX must be set" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
for tool in wine winepath xdotool xclip xwininfo; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-wine-desktop.XXXXXX")
# The program's working folder, where its dialogs open: a Chinese name.
data="$work/数据 表格"
mkdir -p "$data"
cp "$here/people.csv" "$data/people.csv"
cp "$here/../fixtures/gbk.csv" "$data/gbk.csv"
source "$here/scenarios.sh"
# Windows breaks lines with CR LF.
stdout_line_break=$'\r\n'

cleanup() {
    [[ -s $work/program.pid ]] && kill "$(cat "$work/program.pid")" 2>/dev/null || true
    if ((keep_work)); then echo "output kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() { echo "$*" >&2; exit 1; }

# The program's visible windows; wine names their X class after the executable.
visible_windows() { x search --onlyvisible --class '^orvanel\.exe$' 2>/dev/null || true; }
window_gone() { ! visible_windows | grep -qx "$1"; }
find_named() {
    local id
    for id in $(visible_windows); do
        [[ $(x getwindowname "$id" 2>/dev/null) == "$1" ]] && { echo "$id"; return 0; }
    done
    return 1
}
program_popup() { find_popup --class '^orvanel\.exe$'; }

# Right-clicks the grid, waits for the menu, presses the keys given and
# waits for the menu to close.
in_menu() {
    local menu
    x mousemove --window "$main_window" 400 300 click 3
    poll 10 program_popup >/dev/null || fail "no context menu appeared after a right-click on the grid"
    menu=$(program_popup)
    x key "$@"
    poll 5 window_gone "$menu" || fail "the context menu stayed open after the keys $*"
}

# Where typed keys go: the foreground window's title and the class of its
# control with the keyboard focus. Wine without a window manager leaves the X
# input focus at PointerRoot, so only Windows can tell.
keyboard_focus() { wine "$keyboard_focus" 2>/dev/null; }

# Types the file name into the file dialog and presses Enter, once the
# dialog's file name field has the keyboard focus: its X window can be shown
# before wine has made the dialog the foreground window, and keys typed then
# go to the main window.
answer_dialog() {
    local dialog
    find_dialog() { find_named "选取文件"; }
    focus_in_dialog() { [[ $(keyboard_focus) == "选取文件"$'\t'Edit ]]; }
    poll 15 find_dialog >/dev/null || fail "the file dialog did not appear"
    dialog=$(find_dialog)
    poll 15 focus_in_dialog ||
        fail "the file dialog did not get the keyboard focus (title and focused control: $(keyboard_focus))"
    x type --delay 20 "$1"
    x key Return
    poll 10 window_gone "$dialog" || fail "the file dialog stayed open after typing $1 and Enter"
}

# Selects the whole grid from its first cell and copies it.
expect_whole_table_copied() {
    local expected=$1
    x mousemove --window "$main_window" 200 25 click 1
    expect_clipboard_after "$expected" ctrl+a ctrl+c
}


# The toolkit's file dialog would keep its history and last folder under
# this key; a prefix that held it from an older build starts without it.
toolkit_key='HKCU\Software\QtProject'
wine reg delete "$toolkit_key" /f >/dev/null 2>&1 || true

(
    cd "$data"
    wine "$program" --runtype wine-e2e >"$work/stdout" 2>"$work/stderr" &
    echo $! >"$work/program.pid"
    status=0
    wait $! || status=$?
    echo "$status" >"$work/status"
) &
main_window=""
data_windows=$(winepath -w "$data" | tr '\\' '/')

starts() {
    find_main() { find_named "OrvanelV1.1   by Vellaquin(Tormelind)"; }
    poll 30 find_main >/dev/null || fail "no window titled 'OrvanelV1.1   by Vellaquin(Tormelind)' appeared"
    find_main >"$work/main_window"
    expect_stdout 0 $'wine-e2e\n'
}
scenario "the window appears with its title and --runtype is echoed" starts
main_window=$(cat "$work/main_window" 2>/dev/null || true)
[[ -n $main_window ]] || { echo "0 passed, 1 failed"; exit 1; }

menu_opens() {
    local offset
    offset=$(stdout_size)
    in_menu Escape
    expect_stdout "$offset" $'123123123123\n'
}
scenario "the context menu opens and Escape closes it" menu_opens

import_from_chinese_folder() {
    local offset
    offset=$(stdout_size)
    in_menu Down Return
    answer_dialog people.csv
    expect_stdout "$offset" $'\n你选择的文件为:\n'"$data_windows/people.csv"$'\n文件筛选器类型:  CSV Files (*.csv)\n'
    expect_whole_table_copied $'name\tcity\tage\t\nAnna\tOslo\t31\t\nBo\t\t27\t\nCai\tRome\t\t\n'
}
scenario "a file in a folder with a Chinese name is imported through the Windows dialog and copied" import_from_chinese_folder

save_with_crlf() {
    local offset
    offset=$(stdout_size)
    in_menu Up Return # 保存csv文件, the last entry
    answer_dialog saved.csv
    saved() { [[ -f $data/saved.csv ]] && [[ $(cat "$data/saved.csv"; echo .) == $'name,city,age\r\nAnna,Oslo,31\r\nBo,,27\r\nCai,Rome, .' ]]; }
    if ! poll 10 saved; then
        [[ -f $data/saved.csv ]] && { echo "saved.csv holds:" >&2; show_bytes <"$data/saved.csv"; }
        fail "saved.csv is missing or is not the table with CR LF line breaks"
    fi
    expect_stdout "$offset" ""
}
scenario "saving writes the table with CR LF line breaks" save_with_crlf

import_gbk() {
    local offset
    offset=$(stdout_size)
    in_menu Up Up Return # 导入csv文件, the seventh entry
    answer_dialog gbk.csv
    expect_stdout "$offset" $'\n你选择的文件为:\n'"$data_windows/gbk.csv"$'\n文件筛选器类型:  CSV Files (*.csv)\n'
    expect_whole_table_copied $'姓名\t城市\t金额\t\n张三\t北京\t100\t\n李四\t上海\t\t\n'
}
scenario "a GBK file loads" import_gbk

closes() {
    x mousemove --window "$main_window" 400 300
    x key --window "$main_window" alt+F4
    exited() { [[ -s $work/status ]]; }
    poll 15 exited || fail "the program still runs 15 s after Alt+F4"
    [[ $(cat "$work/status") == 0 ]] || fail "the program ended with status $(cat "$work/status")"
    [[ ! -s $work/stderr ]] || { echo "standard error:" >&2; sed 's/^/    /' "$work/stderr" >&2; }
}
scenario "Alt+F4 ends the program with status 0" closes

no_toolkit_settings() {
    ! wine reg query "$toolkit_key" >/dev/null 2>&1 || fail "the session left $toolkit_key in the registry"
}
scenario "the session left no toolkit settings in the registry" no_toolkit_settings

echo "$passed passed, $failed failed"
((failed == 0))
