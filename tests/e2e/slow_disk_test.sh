#!/usr/bin/env bash
# Saves a table of some millions of cells through the built editor on a
# disk that holds every flush until the test lets it go (the shim
# tests/helpers/slowdisk.c, preloaded): while the save's flush waits, the
# window must go on serving its event loop, so its progress window shows and
# it answers a request only the program itself can answer; once the disk
# lets go, the saved file must be the loaded one byte for byte, and no
# flush may have waited on the main thread.
#
# Usage: tests/e2e/slow_disk_test.sh PATH/TO/orvanel PATH/TO/liborvanel_slowdisk.so
#
# Needs: Xvfb, evilwm with the X core font "fixed" (xfonts-base), xdotool,
# xclip, xprop and xwininfo (x11-utils).
# Prints PASS or FAIL for every scenario and "N passed, M failed" at the end;
# exits non-zero when a scenario failed. The scenarios run in order against
# one run of the program. On failure the working folder is kept and named.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
source "$here/arguments.sh"
program_and_shim liborvanel_slowdisk.so "$@"
needs Xvfb evilwm xdotool xclip xprop xwininfo

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-slow-disk.XXXXXX")
data=$work/data # the program's working folder, on the slow disk
mkdir -p "$data" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
release=$work/release    # made by the test: the disk then writes
disk_log=$work/slowdisk.log

source "$here/scenarios.sh"
source "$here/program.sh"

cleanup() {
    # A program still held in its flush ends at once all the same.
    touch "$release"
    stop_program "output and the disk's log"
}
trap cleanup EXIT

fail() { echo "$*" >&2; exit 1; }

# The table: three million cells in ten columns, Chinese text among them,
# no empty cell and no short line, broken with LF and without a line break
# after the last line, as the editor saves it on Linux.
awk 'BEGIN {
    printf "id,name,city,amount,date,note,code,count,ratio,state"
    for (row = 1; row < 300000; ++row)
        printf "\n%d,名%d,城%d,%d.5,2026-%d-%d,ok,%x,%d,0.%d,是", row, row % 97, row % 13, row * 7 % 100000,
            1 + row % 12, 1 + row % 28, row % 4096, row % 500, row % 100
}' >"$data/table.csv"

# The flushes of the files in $data wait until $release exists, which the
# test makes well before the shim's own guard would end the wait; the
# toolkit's own settings, which its file dialog saves, are on a disk of
# their own.
program_env=(LD_PRELOAD="$shim" SLOWDISK_HOLD="$release" SLOWDISK_FOLDER="$data" SLOWDISK_LOG="$disk_log")

# Whether a flush is waiting now: one has started that has not ended.
flush_held() {
    local started ended
    started=$(grep -c '^start ' "$disk_log" 2>/dev/null || true)
    ended=$(grep -c '^wait ' "$disk_log" 2>/dev/null || true)
    ((started > ended))
}

xsession_start --window-manager --logs "$work" 1280x800 || exit 1
start_program
main_window=""

starts() { find_main_window; }
scenario "the window appears with the slow disk's shim preloaded" starts
main_window=$(cat "$work/main_window" 2>/dev/null || true)
if [[ -z $main_window ]]; then
    echo "0 passed, 1 failed"
    exit 1
fi

popup_gone() { ! program_popup >/dev/null; }

# A right-click made during the load opens the menu once the load is over,
# which says so. One cell is then copied: its owner, the program, is the one
# to answer whoever reads the clipboard.
load_and_copy() {
    choose_menu_entry 200 200 1 # 导入csv文件
    answer_dialog "$data/table.csv"
    x mousemove --window "$main_window" 100 40 click 3
    poll 60 program_popup >/dev/null || fail "no context menu opened after the load (the load did not end within a minute?)"
    x key Escape
    poll 5 popup_gone || fail "Escape did not close the context menu"
    x mousemove --window "$main_window" 100 40 click 1
    x key ctrl+c
    copied() { [[ -n $(clipboard) ]]; }
    poll 10 copied || fail "Ctrl+C on a cell put no text on the clipboard"
    clipboard >"$work/copied"
}
scenario "the table loads through the menu and the open dialog, and a cell is copied" load_and_copy

# Until the test lets the disk go, the save stays in its flush; a program
# that waits for it on its main thread neither shows the progress window
# nor reads what the X server sends it.
save_while_held() {
    choose_menu_entry 100 40 8 # 保存csv文件
    answer_dialog "$data/saved.csv"
    poll 60 flush_held || fail "the save's flush never reached the disk (no flush began within a minute)"
    poll 20 find_progress >/dev/null || fail "no window titled 请稍候 appeared while the disk held the save's flush"
    flush_held || fail "the flush ended before the test let the disk go"
}
scenario "while the disk holds the save's flush, the progress window shows" save_while_held

# The window's title and the progress window's mapping are the X server's to
# tell, frozen program or not; the clipboard's text only the program can
# give, from its event loop. One request, which a served event loop answers
# at once; the guard ends a wait for one that is not served.
answers_while_held() {
    local answer
    flush_held || fail "no flush is held (the save did not get as far)"
    answer=$(timeout 10 xclip -o -selection clipboard 2>/dev/null; echo .) || true
    flush_held || fail "the flush ended before the test let the disk go"
    [[ $answer == "$(cat "$work/copied"; echo .)" ]] ||
        fail "the program did not give the clipboard's text within 10 s while the disk held its flush"
    [[ ! -e $data/saved.csv ]] || fail "saved.csv is in place while its flush is held"
}
scenario "while the disk holds the save's flush, the program answers for the clipboard" answers_while_held

saves_exactly() {
    touch "$release"
    saved() { [[ -e $data/saved.csv ]] && ! find_progress >/dev/null; }
    poll 120 saved || fail "the save did not end within two minutes of the disk letting go"
    if ! cmp "$data/table.csv" "$data/saved.csv" >&2; then
        fail "saved.csv differs from the loaded table.csv"
    fi
    ! grep ' guard$' "$disk_log" >&2 || fail "a flush waited until the shim's guard ended it"
}
scenario "once the disk lets go, the save ends and saved.csv is the loaded table byte for byte" saves_exactly

flushes_off_main_thread() {
    [[ -s $disk_log ]] || fail "the shim logged no flush"
    if grep ' main=1 ' "$disk_log" >&2; then
        fail "these flushes waited on the main thread"
    fi
}
scenario "no flush waited on the main thread" flushes_off_main_thread

echo "$passed passed, $failed failed"
((failed == 0))
