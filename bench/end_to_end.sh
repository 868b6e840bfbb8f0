#!/usr/bin/env bash
# The load as a user feels it: the built editor started afresh for each run
# on an X screen (Xvfb, evilwm), the file opened through its context menu
# and its own open dialog, timed from Return in the dialog until the window
# answers: a right-click sent right after Return opens the context menu only
# once the load is over. Also the resident memory the load added to the
# process, a cell.
#
# Usage: bench/end_to_end.sh PROGRAM FILE CELLS RUNS
# Prints one Markdown table row: the median milliseconds, each run's
# milliseconds, the median milliseconds an idle window takes to answer a
# right-click (part of each figure), and the median resident bytes a cell.
set -euo pipefail
shopt -s inherit_errexit

(($# == 4)) || { echo "usage: $0 PROGRAM FILE CELLS RUNS" >&2; exit 2; }
program=$(realpath "$1")
file=$(realpath "$2")
cells=$3
runs=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-end-to-end.XXXXXX")
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
xvfb_pid=""
wm_pid=""
program_pid=""
cleanup() {
    local pid
    for pid in "$program_pid" "$wm_pid" "$xvfb_pid"; do
        [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../tests/e2e/scenarios.sh"
fail() { echo "$0: $*" >&2; exit 1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
resident_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$program_pid/status"; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display_known() { [[ -s $work/display ]]; }
poll 10 display_known || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
evilwm -fn fixed >"$work/evilwm.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
poll 20 wm_running || fail "the window manager evilwm did not start"

windows_titled() { x search --onlyvisible --pid "$program_pid" --name "$1" 2>/dev/null; }
# A visible window of the program that is neither the main window nor a
# dialog or the progress window: the context menu. Each window's name is
# asked once, so that one look costs one call.
declare -A window_names=()
find_popup() {
    local id
    for id in $(x search --onlyvisible --pid "$program_pid" 2>/dev/null); do
        [[ $id == "$main_window" ]] && continue
        [[ -v window_names[$id] ]] || window_names[$id]=$(x getwindowname "$id" 2>/dev/null || true)
        [[ ${window_names[$id]} == @(选取文件|请稍候) ]] && continue
        echo "$id"
        return 0
    done
    return 1
}
find_popup_gone() { ! find_popup >/dev/null; }
dialog_open() {
    local id
    for id in $(x search --onlyvisible --pid "$program_pid" 2>/dev/null); do
        [[ $(x getwindowname "$id" 2>/dev/null) == 选取文件 ]] && return 0
    done
    return 1
}
dialog_closed() { ! dialog_open; }

times=()
idles=()
bytes=()
for ((run = 0; run < runs; run++)); do
    # The plain Qt look and Qt's own file dialog, as in the desktop tests.
    env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
        -u SESSION_MANAGER QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
        "$program" >/dev/null 2>"$work/stderr" &
    program_pid=$!
    window_names=()
    find_main() { windows_titled '^OrvanelV1\.1 ' | head -n1; }
    poll 20 find_main >/dev/null || fail "the editor's window did not appear"
    main_window=$(find_main)

    # How long a right-click takes to bring up the menu while the window is
    # idle: the harness's share of each figure (xdotool, the look for the
    # menu) and the menu's own. The first menu of a process builds what later
    # ones reuse, so the second is timed.
    for ((menu = 0; menu < 2; menu++)); do
        start=$(now_ms)
        x mousemove --window "$main_window" 200 200 click 3
        until find_popup >/dev/null; do
            (($(now_ms) - start < 10000)) || fail "no context menu appeared"
        done
        idle=$(($(now_ms) - start))
        x key Escape
        poll 5 find_popup_gone || fail "Escape did not close the context menu"
    done
    x mousemove --window "$main_window" 200 200 click 3
    poll 5 find_popup >/dev/null || fail "no context menu appeared"
    x key Down Return
    poll 10 dialog_open || fail "the open dialog did not appear"
    x type --delay 2 "$file"
    sleep 0.5
    before=$(resident_kb)

    start=$(now_ms)
    x key Return
    until dialog_closed; do
        (($(now_ms) - start < 10000)) || fail "the open dialog stayed open"
    done
    x mousemove --window "$main_window" 100 40 click 3
    until find_popup >/dev/null; do
        (($(now_ms) - start < 600000)) || fail "the window did not answer within 10 minutes"
    done
    end=$(now_ms)

    after=$(resident_kb)
    times+=($((end - start)))
    idles+=($idle)
    bytes+=($(((after - before) * 1024 / cells)))
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
done

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
echo "| end to end: Return in the open dialog until the window answers | $(median "${times[@]}") | ${times[*]} | $(median "${idles[@]}") | $(median "${bytes[@]}") |"
