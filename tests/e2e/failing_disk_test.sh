#!/usr/bin/env bash
# Saves a table through the built editor over an existing file on a disk
# that refuses the data (the shim tests/helpers/failingdisk.c, preloaded):
# once where the disk takes every write and fails the flush and the close
# with EIO, as a network share reports a write error late, and once where a
# write fails midway. Each time the editor must show a notice titled 提示,
# write it to standard output, and leave the old file's bytes at its path
# with nothing beside it.
#
# Usage: tests/e2e/failing_disk_test.sh PATH/TO/orvanel PATH/TO/liborvanel_failingdisk.so
#
# Needs: Xvfb, evilwm with the X core font "fixed" (xfonts-base), xdotool,
# xclip, xprop and xwininfo (x11-utils).
# Prints PASS or FAIL for every scenario and "N passed, M failed" at the end;
# exits non-zero when a scenario failed. On failure the working folder is
# kept and named.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
source "$here/arguments.sh"
program_and_shim liborvanel_failingdisk.so "$@"
needs Xvfb evilwm xdotool xclip xprop xwininfo

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-failing-disk.XXXXXX")
data=$work/data                # the program's working folder, a sound disk
flush_fails=$work/flush-fails  # flushes and closes of written files fail
write_fails=$work/write-fails  # a write fails after 4096 bytes
mkdir -p "$data" "$flush_fails" "$write_fails" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

source "$here/scenarios.sh"
source "$here/program.sh"

cleanup() { stop_program "output"; }
trap cleanup EXIT

fail() { echo "$*" >&2; exit 1; }

awk 'BEGIN {
    printf "id,name,city"
    for (row = 1; row < 2000; ++row)
        printf "\n%d,名%d,城%d", row, row % 97, row % 13
}' >"$data/table.csv"
old_bytes="old,file
1,2"
printf '%s' "$old_bytes" >"$flush_fails/old.csv"
printf '%s' "$old_bytes" >"$write_fails/old.csv"

program_env=(LD_PRELOAD="$shim" FAILINGDISK_FLUSH="$flush_fails" FAILINGDISK_WRITE="$write_fails"
             FAILINGDISK_AFTER=4096)

xsession_start --window-manager --logs "$work" 1280x800 || exit 1
start_program
main_window=""

starts() { find_main_window; }
scenario "the window appears with the failing disk's shim preloaded" starts
main_window=$(cat "$work/main_window" 2>/dev/null || true)
if [[ -z $main_window ]]; then
    echo "0 passed, 1 failed"
    exit 1
fi

loads() {
    choose_menu_entry 200 200 1 # 导入csv文件
    answer_dialog "$data/table.csv"
    chosen() { grep -qxF "$data/table.csv" "$work/stdout"; }
    poll 10 chosen || fail "the chosen file is not on standard output"
    loaded() { ! find_progress >/dev/null && [[ -z $(window_titled "提示") ]]; }
    poll 30 loaded || fail "the load did not end"
}
scenario "the table loads through the menu and the open dialog" loads

# save_over FOLDER: saves the table over FOLDER/old.csv, answering the
# dialog's question whether to replace it, and waits for the notice.
save_over() {
    local dialog question notice before
    before=$(stdout_size)
    choose_menu_entry 100 40 8 # 保存csv文件
    dialog=$(focused_dialog)
    x type --delay 5 "$1/old.csv"
    x key Return
    # The toolkit's dialog asks before it replaces a file: yes.
    asked() { [[ -n $(window_titled "选取文件") ]] && ! has_focus "$dialog"; }
    poll 10 asked || fail "the save dialog did not ask whether to replace old.csv"
    x key alt+y
    poll 10 window_gone "$dialog" || fail "the save dialog stayed open after replacing was confirmed"
    poll 30 window_titled "提示" >/dev/null || fail "no notice titled 提示 appeared after the save"
    notice=$(window_titled "提示")
    stdout_since "$before" | grep -F "$1/old.csv" >&2 || fail "no line on standard output names the failed save"
    x windowactivate --sync "$notice" key Return 2>/dev/null || x key Return
    poll 10 window_gone "$notice" || fail "the notice stayed open after Return"
    [[ $(cat "$1/old.csv") == "$old_bytes" ]] || fail "old.csv no longer holds its old bytes"
    [[ $(ls -A "$1") == old.csv ]] || fail "the failed save left files beside old.csv: $(ls -A "$1" | tr '\n' ' ')"
}

flush_refused() { save_over "$flush_fails"; }
scenario "a disk that fails the flush and the close: a notice, and the old file stays" flush_refused

write_refused() { save_over "$write_fails"; }
scenario "a write that fails midway: a notice, and the old file stays" write_refused

echo "$passed passed, $failed failed"
((failed == 0))
