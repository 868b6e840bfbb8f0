#!/usr/bin/env bash
# The load and every command as a user feels them: the built editor started
# afresh for each run on an X screen (Xvfb, evilwm), the file opened through
# its context menu and its own open dialog, then saved through the save
# dialog, and the commands chosen from the context menu or typed, each timed
# from Return in the dialog, the menu's Return or the key until the window
# answers: a right-click sent right after opens the context menu only once
# the work is over. Also the resident memory each step added to the process.
#
# The steps, in order, on one process: load; save; clone every row (Ctrl+A);
# Ctrl+C of every cell, twice the loaded table's; add a row; add a column;
# clone one column; delete one column; delete every row (Ctrl+A).
#
# Usage: bench/end_to_end.sh [--load-save] PROGRAM FILE RUNS
# A Windows build (PROGRAM ending in .exe) runs under wine in the prefix
# WINEPREFIX names, with Windows' own file dialogs (scripts/windows/with-wine
# makes one).
# Prints one Markdown table row a step: its name, the median milliseconds,
# each run's milliseconds and the median resident megabytes it added; then
# a row with the median milliseconds an idle window takes to answer a
# right-click, which is part of every figure.
#
# With --load-save, for a file too large for the other steps, only the load
# and the save are run, the saved file is compared with FILE byte for byte
# (any difference fails the run) and the figures are the milliseconds of
# each, also until the work was over by (the load: the first look that
# found the progress window gone; the save: the saved file in place), and
# the process's peak resident memory (VmHWM) once each is over. A notice
# the program shows instead, such as a refusal of the file, fails the run
# with its text.
set -euo pipefail
shopt -s inherit_errexit

load_save=0
if [[ ${1:-} == --load-save ]]; then
    load_save=1
    shift
fi
(($# == 3)) || { echo "usage: $0 [--load-save] PROGRAM FILE RUNS" >&2; exit 2; }
program=$(realpath "$1")
file=$(realpath "$2")
runs=$3
wine=0
if [[ $program == *.exe ]]; then
    wine=1
    [[ -n ${WINEPREFIX:-} ]] || { echo "$0: WINEPREFIX must be set for a Windows build" >&2; exit 2; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-end-to-end.XXXXXX")
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
program_pid=""
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    xsession_stop
    ((wine)) && wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../tests/e2e/scenarios.sh"
fail() { echo "$0: $*" >&2; exit 1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
resident_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$program_pid/status"; }
peak_resident_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$program_pid/status"; }
# The program's standard output: kept where a notice's text is wanted from
# it, else dropped (cloning a column prints every cell).
program_out=/dev/null
((load_save)) && program_out=$work/stdout

xsession_start --window-manager --logs "$work" 1280x800 || fail "no virtual screen with its window manager"

program_windows() { x search --onlyvisible --pid "$program_pid" "$@" 2>/dev/null; }
windows_titled() { program_windows --name "$1"; }
program_popup() { find_popup --pid "$program_pid"; }
popup_gone() { ! program_popup >/dev/null; }
dialog_open() {
    local id
    for id in $(program_windows); do
        [[ $(x getwindowname "$id" 2>/dev/null) == 选取文件 ]] && return 0
    done
    return 1
}
dialog_closed() { ! dialog_open; }
# Types a path into the file dialog, as Windows names it under wine.
type_path() {
    if ((wine)); then x type --delay 2 "$(winepath -w "$1")"; else x type --delay 2 "$1"; fi
}

# What the program shows now: "popup" when its context menu is up, else
# "notice" when a notice (a message box) is, else "progress" when its
# progress window is, else nothing. The main window is passed over: the look
# that finds the menu, part of every figure, costs one search and one call,
# as it always has.
program_shows() {
    local id name shows=""
    for id in $(program_windows); do
        [[ $id == "$main_window" ]] && continue
        is_popup "$id" && { echo popup; return; }
        name=$(x getwindowname "$id" 2>/dev/null) || true
        if [[ $name == 提示 ]]; then
            shows=notice
        elif [[ $name == 请稍候 && -z $shows ]]; then
            shows=progress
        fi
    done
    echo $shows
}

# answer_after START_MS: right-clicks the window and waits for its context
# menu, which opens once the work under way is over; prints the milliseconds
# since START_MS and closes the menu. A click made before the progress
# window shows waits for the work and then opens the menu; one made while it
# is up is dropped, for the window it blocks takes no input. So once the
# progress window has gone the menu is waited for half a second, and then
# the window is clicked again; also when nothing has shown for two seconds.
# A click again goes 10 pixels to the left of the first: should the first
# open its menu late after all, the new one lands beside that menu, which
# closes it and opens another, and not on its first entry. The milliseconds
# from START_MS until the progress window was last seen gone are left in
# over_ms, empty when it did not show.
answer_after() {
    local start=$1 end shows seen_progress=0 gone=0 clicked
    over_ms=""
    x mousemove --window "$main_window" 100 40 click 3
    clicked=$(now_ms)
    while true; do
        shows=$(program_shows)
        if [[ $shows == popup ]]; then
            # The menu may open in the look that first misses the progress window.
            if ((seen_progress && gone == 0)); then
                over_ms=$(($(now_ms) - start))
            fi
            break
        fi
        if [[ $shows == notice ]]; then
            if [[ $program_out == /dev/null ]]; then
                fail "the program showed a notice"
            fi
            fail "the program showed a notice; it printed last: $(tail -n 3 "$program_out")"
        fi
        if [[ $shows == progress ]]; then
            seen_progress=1
            gone=0
        elif ((seen_progress)) && ((gone == 0)); then
            gone=$(now_ms)
            over_ms=$((gone - start))
        fi
        if ((gone && $(now_ms) - gone > 500)) || ((!seen_progress && $(now_ms) - clicked > 2000)); then
            seen_progress=0
            gone=0
            x mousemove --window "$main_window" 90 40 click 3
            clicked=$(now_ms)
        fi
        (($(now_ms) - start < 600000)) || fail "the window did not answer within 10 minutes"
    done
    end=$(now_ms)
    x key Escape
    poll 5 popup_gone || fail "Escape did not close the context menu"
    echo $((end - start))
}

# choose_entry N: opens the context menu on a cell and chooses its N-th entry,
# leaving the last key, Return, to the caller.
choose_entry() {
    x mousemove --window "$main_window" 100 40 click 3
    poll 5 program_popup >/dev/null || fail "no context menu appeared"
    local downs=()
    for ((i = 0; i < $1; i++)); do downs+=(Down); done
    x key "${downs[@]}"
}

steps=(load save "clone every row" "Ctrl+C of every cell" "add a row" "add a column" "clone a column"
       "delete a column" "delete every row")
((load_save)) && steps=(load save)
declare -A times=() added=() overs=() peaks=()
idles=()
for ((run = 0; run < runs; run++)); do
    rm -f "$work/zz-saved.csv"
    if ((wine)); then
        wine "$program" >"$program_out" 2>"$work/stderr" &
    else
        # The plain Qt look and Qt's own file dialog, as in the desktop tests.
        env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
            -u SESSION_MANAGER QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 HOME="$work/home" \
            XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
            "$program" >"$program_out" 2>"$work/stderr" &
    fi
    program_pid=$!
    find_main() { windows_titled '^OrvanelV1\.1 ' | head -n1; }
    poll 20 find_main >/dev/null || fail "the editor's window did not appear"
    main_window=$(find_main)

    # How long a right-click takes to bring up the menu while the window is
    # idle: the harness's share of each figure (xdotool, the look for the
    # menu) and the menu's own. The first menu of a process builds what later
    # ones reuse, so the second is timed.
    for ((menu = 0; menu < 2; menu++)); do
        idle=$(answer_after "$(now_ms)")
    done
    idles+=("$idle")

    for step in "${steps[@]}"; do
        case $step in
        load | save)
            if [[ $step == load ]]; then choose_entry 1; else choose_entry 8; fi
            x key Return
            poll 10 dialog_open || fail "the $step dialog did not appear"
            # A name the folder's other entries share no first letter with:
            # the dialog's completer offers nothing for it, so no popup of its
            # own takes the right-click that follows.
            if [[ $step == load ]]; then type_path "$file"; else type_path "$work/zz-saved.csv"; fi
            sleep 0.5
            before=$(resident_kb)
            start=$(now_ms)
            x key Return
            until dialog_closed; do
                (($(now_ms) - start < 10000)) || fail "the $step dialog stayed open"
            done
            ;;
        "Ctrl+C of every cell")
            x key ctrl+a
            sleep 0.5
            before=$(resident_kb)
            start=$(now_ms)
            x key ctrl+c
            ;;
        *)
            case $step in
            "clone every row") x key ctrl+a; entry=1 ;;
            "add a row") entry=3 ;;
            "add a column") entry=4 ;;
            # A left click selects one cell, whose column is the one meant.
            "clone a column") x mousemove --window "$main_window" 100 40 click 1; entry=2 ;;
            "delete a column") x mousemove --window "$main_window" 100 40 click 1; entry=6 ;;
            "delete every row") x key ctrl+a; entry=5 ;;
            esac
            choose_entry "$entry"
            sleep 0.5
            before=$(resident_kb)
            start=$(now_ms)
            x key Return
            ;;
        esac
        if [[ $step == save ]]; then
            # A right-click made in the first moments of a save is lost (it
            # is so in earlier versions too), so the window is clicked once
            # the saved file is in place, which is the save's last step.
            until [[ -e $work/zz-saved.csv ]]; do
                (($(now_ms) - start < 600000)) || fail "the save did not end within 10 minutes"
                sleep 0.01
            done
            saved_ms=$(($(now_ms) - start))
        fi
        answer_after "$start" >"$work/answer"
        times[$step]+="$(<"$work/answer") "
        added[$step]+="$((($(resident_kb) - before) / 1024)) "
        [[ $step == save ]] && over_ms=$saved_ms
        overs[$step]+="${over_ms:--} "
        peaks[$step]+="$(($(peak_resident_kb) / 1024)) "
    done
    [[ $(stat -c %s "$work/zz-saved.csv") -gt 0 ]] || fail "the save wrote nothing"
    if ((load_save)); then
        cmp "$file" "$work/zz-saved.csv" >&2 || fail "run $((run + 1)): the saved file is not the loaded one byte for byte"
        rm -f "$work/zz-saved.csv"
    fi
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
done

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
# shellcheck disable=SC2086 # one word a run
if ((load_save)); then
    size=$(stat -c %s "$file")
    echo "| $(awk -v s="$size" 'BEGIN { printf "%.2f", s / 1e9 }') GB, median of $runs | ms | each run, ms | work over by, each run, ms | peak resident MiB (VmHWM) once over | each run |"
    echo "|---|---:|---:|---:|---:|---:|"
    for step in load save; do
        echo "| $step | $(median ${times[$step]}) | ${times[$step]% } | ${overs[$step]% } | $(median ${peaks[$step]}) | ${peaks[$step]% } |"
    done
    peak=$(median ${peaks[save]})
    echo "| peak resident over load and save / file size | $(awk -v p="$peak" -v s="$size" 'BEGIN { printf "%.2f", p * 1048576 / s }') | | | | |"
    echo "| saved file byte for byte the loaded one ($size bytes) | yes, every run | | | | |"
    echo "| an idle window's answer to a right-click (part of each figure) | $(median "${idles[@]}") | ${idles[*]} | | | |"
    exit 0
fi
for step in "${steps[@]}"; do
    # shellcheck disable=SC2086 # one word a run
    echo "| $step | $(median ${times[$step]}) | ${times[$step]% } | $(median ${added[$step]}) |"
done
echo "| an idle window's answer to a right-click (part of each figure) | $(median "${idles[@]}") | ${idles[*]} | |"
