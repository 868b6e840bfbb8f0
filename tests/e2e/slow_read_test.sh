#!/usr/bin/env bash
# Imports a large table through the built editor's menu and open dialog from
# a folder that the disk reads slowly (the shim tests/helpers/slowdisk.c,
# preloaded): while the file is read, the window must go on serving its
# event loop, so its progress window shows and it answers, while the file is
# still being read, requests only the program itself can answer; no read of
# the slow folder may run on the main thread; once loaded and saved to a fast
# folder, the table must be the file byte for byte.
#
# Usage: tests/e2e/slow_read_test.sh PATH/TO/orvanel PATH/TO/liborvanel_slowdisk.so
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

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-slow-read.XXXXXX")
data=$work/data # the program's working folder, on a fast disk
slow=$data/slow # on the slow disk
mkdir -p "$data" "$slow" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
disk_log=$work/slowdisk.log
answers=$work/answers # one line a clipboard request, see ask_clipboard

source "$here/scenarios.sh"
source "$here/program.sh"

cleanup() { stop_program "output and the disk's log"; }
trap cleanup EXIT

fail() { echo "$*" >&2; exit 1; }

# A small table to copy a cell from, so that the program owns the clipboard.
printf '名字,城市\n安娜,上海\n博,北京' >"$data/small.csv"

# The large table, which takes seconds to read from the slow disk however
# fast the machine is: Chinese text among its cells, no empty cell and no
# short line, broken with LF and without a line break after the last line,
# as the editor saves it on Linux.
awk 'BEGIN {
    printf "id,name,city,amount,date,note,code,count,ratio,state"
    for (row = 1; row < 235000; ++row)
        printf "\n%d,名字%d,城市%d,%d.25,2026-%02d-%02d,note%d,%x,%d,0.%d,是", row, row % 997, row % 13,
            row * 7 % 100000, 1 + row % 12, 1 + row % 28, row % 89, row * 31 % 65536, row % 500, row % 100
}' >"$slow/table.csv"
size=$(stat -c %s "$slow/table.csv")

program_env=(LD_PRELOAD="$shim" SLOWDISK_FOLDER="$slow" SLOWDISK_READ_BYTES_PER_SECOND=2000000
             SLOWDISK_LOG="$disk_log")

# The bytes the program has read of the slow folder so far.
bytes_read() {
    [[ -e $disk_log ]] || { echo 0; return; }
    awk '$1 == "read" { sub("bytes=", "", $4); total += $4 } END { print total + 0 }' "$disk_log"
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

load_small_and_copy() {
    choose_menu_entry 200 200 1 # 导入csv文件
    answer_dialog "$data/small.csv"
    x mousemove --window "$main_window" 100 40 click 1
    x key ctrl+c
    copied() { [[ -n $(clipboard) ]]; }
    poll 10 copied || fail "Ctrl+C on a cell put no text on the clipboard"
    clipboard >"$work/copied"
}
scenario "a small table loads from the fast folder, and a cell is copied" load_small_and_copy

# The clipboard's text only the program can give, from its event loop; the
# guard ends a wait for one that is not served. Each answer adds a line to
# $answers: the ms from before xclip started to the answer, shown only, and
# "during" when the program had not yet read all of table.csv by then.
ask_clipboard() {
    local start answer when=during
    start=$(date +%s%N)
    answer=$(timeout 10 xclip -o -selection clipboard 2>/dev/null; echo .) || true
    [[ $answer == "$(cat "$work/copied"; echo .)" ]] ||
        fail "the program did not give the clipboard's text within 10 s while table.csv loaded"
    (($(bytes_read) < size)) || when=after
    echo "$((($(date +%s%N) - start) / 1000000)) $when" >>"$answers"
}

# From the dialog's close until the whole file has been read and the
# progress window has gone, the clipboard is asked for again and again, and
# the progress window looked for.
answers_while_read() {
    local shown=0
    : >"$answers"
    choose_menu_entry 100 40 7 # 导入csv文件
    answer_dialog "$slow/table.csv"
    local guard=$((SECONDS + 120))
    until (($(bytes_read) >= size)) && ! find_progress >/dev/null; do
        ask_clipboard
        find_progress >/dev/null && shown=1
        [[ ! -e $work/status ]] || fail "the program ended during the load"
        ((SECONDS < guard)) || fail "table.csv did not load within two minutes ($(bytes_read) of $size bytes read)"
    done
    ((shown)) || fail "no window titled 请稍候 appeared while table.csv loaded"
    local asked during slowest
    asked=$(wc -l <"$answers")
    during=$(grep -c ' during$' "$answers" || true)
    slowest=$(sort -n "$answers" | tail -n 1 | cut -d ' ' -f 1)
    echo "$asked clipboard requests answered while table.csv loaded, $during before it was all read;" \
        "the slowest took $slowest ms" >&2
    ((during > 0)) || fail "no clipboard request was answered before table.csv was all read"
}
scenario "while table.csv loads, the progress window shows and every clipboard request is answered" answers_while_read

reads_off_main_thread() {
    [[ -s $disk_log ]] || fail "the shim logged no read"
    if awk '$1 == "read" && $2 == "main=1" { print; found = 1 } END { exit !found }' "$disk_log" >&2; then
        fail "these reads of the slow folder ran on the main thread"
    fi
}
scenario "no read of the slow folder ran on the main thread" reads_off_main_thread

loads_whole() {
    loaded() { (($(bytes_read) >= size)) && ! find_progress >/dev/null; }
    poll 120 loaded || fail "the load did not end within two minutes"
    choose_menu_entry 100 40 8 # 保存csv文件
    answer_dialog "$data/saved.csv"
    saved() { [[ -e $data/saved.csv ]] && ! find_progress >/dev/null; }
    poll 120 saved || fail "the save did not end within two minutes"
    if ! cmp "$slow/table.csv" "$data/saved.csv" >&2; then
        fail "saved.csv differs from the imported table.csv"
    fi
}
scenario "the loaded table, saved to the fast folder, is table.csv byte for byte" loads_whole

echo "$passed passed, $failed failed"
((failed == 0))
