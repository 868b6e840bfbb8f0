#!/usr/bin/env bash
# A save to a slow disk as a user feels it: the built editor on an X screen
# (Xvfb, evilwm) loads FILE through its context menu and open dialog, then
# saves it through the save dialog into a folder on a slow disk, one that
# writes bytes_per_second below (the shim tests/helpers/slowdisk.c
# preloaded, rate mode: a flush waits until the disk has written what the
# file made dirty).
#
# Usage: bench/slow_disk_save.sh PROGRAM SHIM FILE
# Prints Markdown table rows: the milliseconds from Return in the save
# dialog until the saved file is in place; the longest wait for the disk on
# the main thread and on any other thread, from the shim's log; and whether
# the progress window (请稍候) showed during the save.
set -euo pipefail
shopt -s inherit_errexit

(($# == 3)) || { echo "usage: $0 PROGRAM SHIM FILE" >&2; exit 2; }
program=$(realpath "$1")
shim=$(realpath "$2")
file=$(realpath "$3")
bytes_per_second=10485760

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-slow-disk-save.XXXXXX")
data=$work/data # the program's working folder, on the slow disk
mkdir -p "$data" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
saved=$data/zz-saved.csv
disk_log=$work/slowdisk.log
watcher=""
cleanup() {
    [[ -n $watcher ]] && kill "$watcher" 2>/dev/null || true
    stop_program
}
trap cleanup EXIT

here=$(dirname "$0")
source "$here/../tests/e2e/scenarios.sh"
source "$here/../tests/e2e/program.sh"
fail() { echo "$0: $*" >&2; exit 1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

xsession_start --window-manager --logs "$work" 1280x800 || fail "no virtual screen with its window manager"
# Only the saved file's folder is on the slow disk, not the settings the
# toolkit's file dialog saves.
program_env=(LD_PRELOAD="$shim" SLOWDISK_BYTES_PER_SECOND="$bytes_per_second" SLOWDISK_FOLDER="$data"
             SLOWDISK_LOG="$disk_log")
start_program
find_main_window
main_window=$(cat "$work/main_window")

choose_menu_entry 200 200 1 # 导入csv文件
answer_dialog "$file"
# A right-click made during the load opens the menu once the load is over.
x mousemove --window "$main_window" 100 40 click 3
poll 600 program_popup >/dev/null || fail "the load did not end within 10 minutes"
x key Escape
popup_gone() { ! program_popup >/dev/null; }
poll 5 popup_gone || fail "Escape did not close the context menu"

choose_menu_entry 100 40 8 # 保存csv文件
focused_dialog >/dev/null
# A name the folder's other entries share no first letter with: the
# dialog's completer offers nothing for it.
x type --delay 2 "$saved"
# Looks for the progress window until the save is over, beside the wait for
# the saved file, so that the look does not slow the wait.
(
    while [[ ! -e $work/save-over ]]; do
        if find_progress >/dev/null; then touch "$work/progress-shown"; fi
    done
) &
watcher=$!
start=$(now_ms)
x key Return
until [[ -e $saved ]]; do
    (($(now_ms) - start < 600000)) || fail "the save did not end within 10 minutes"
    sleep 0.01
done
end=$(now_ms)
touch "$work/save-over"
wait "$watcher"
watcher=""
[[ $(stat -c %s "$saved") -gt 0 ]] || fail "the save wrote nothing"

# longest_wait MAIN: the longest wait in the shim's log on the main thread
# (1) or on others (0); "none" when there was none.
longest_wait() {
    local ms
    ms=$(sed -n "s/^wait main=$1 .* ms=\([0-9]*\).*/\1/p" "$disk_log" 2>/dev/null | sort -n | tail -n 1)
    if [[ -n $ms ]]; then echo "$ms ms"; else echo none; fi
}
echo "| save to a disk of $bytes_per_second bytes/s, Return in the save dialog to the file in place | $((end - start)) ms |"
echo "| longest wait for the disk on the main thread | $(longest_wait 1) |"
echo "| longest wait for the disk on another thread | $(longest_wait 0) |"
echo "| progress window 请稍候 shown during the save | $([[ -e $work/progress-shown ]] && echo yes || echo no) |"
