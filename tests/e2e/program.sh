# The built program as the Linux desktop tests drive it (sourced after
# scenarios.sh): started with a home of its own, its windows, its context
# menu and its file dialog. The test defines $program, $work, $data (the
# program's working folder) and fail(); program_env may hold VAR=VALUE
# words for the program's environment alone, such as an LD_PRELOAD.

program_env=()

# stop_program [WHAT]: ends the program and the screen, and removes $work,
# or keeps it after a failure, saying that WHAT is kept there. The runner
# goes first, which would write the program's status into the folder about
# to go.
stop_program() {
    local file
    for file in "$work/runner.pid" "$work/program.pid"; do
        [[ -s $file ]] && kill "$(<"$file")" 2>/dev/null || true
    done
    xsession_stop
    if ((keep_work)); then
        echo "${1:-output} kept in $work"
    else
        rm -rf "$work"
    fi
}

program_pid() { cat "$work/program.pid"; }
pid_known() { [[ -s $work/program.pid ]]; }

# start_program [FD...]: starts the program in the background with a home and
# settings of its own, the plain Qt look and Qt's own file dialogs, in the
# folder $data; its standard output and error go to $work/stdout and
# $work/stderr. The standard descriptors FD (0, 1, 2) are closed instead, as
# `orvanel >&-` closes standard output.
start_program() {
    local in=3 out=4 err=5 fd
    for fd in "$@"; do
        case $fd in
        0) in=- ;;
        1) out=- ;;
        2) err=- ;;
        esac
    done
    pid_known && kill "$(program_pid)" 2>/dev/null || true
    rm -f "$work/program.pid" "$work/status"
    (
        cd "$data"
        exec 3</dev/null 4>"$work/stdout" 5>"$work/stderr"
        env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE \
            -u SESSION_MANAGER QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 HOME="$work/home" \
            XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" "${program_env[@]}" \
            "$program" --runtype e2e <&"$in" >&"$out" 2>&"$err" 3<&- 4>&- 5>&- &
        echo $! >"$work/program.pid"
        status=0
        wait $! || status=$?
        echo "$status" >"$work/status"
    ) &
    echo $! >"$work/runner.pid"
    poll 5 pid_known
}

# Waits for the program's main window and writes its id to $work/main_window.
find_main_window() {
    find_main() { x search --all --onlyvisible --pid "$(program_pid)" --name '^OrvanelV1\.1   by Vellaquin\(Tormelind\)$' 2>/dev/null; }
    poll 20 find_main >/dev/null || fail "no window titled 'OrvanelV1.1   by Vellaquin(Tormelind)' appeared"
    find_main | head -n1 >"$work/main_window"
}

# The program's visible top-level windows, one id a line.
visible_windows() { x search --onlyvisible --pid "$(program_pid)" 2>/dev/null || true; }

# The context menu, while it is shown.
program_popup() { find_popup --pid "$(program_pid)"; }

# window_titled TITLE: the visible window of that title.
window_titled() {
    local id
    for id in $(visible_windows); do
        if [[ $(x getwindowname "$id" 2>/dev/null) == "$1" ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# The progress window of a long load or save, and the file dialog.
find_progress() { window_titled "请稍候"; }
find_dialog() { window_titled "选取文件"; }

window_gone() { ! visible_windows | grep -qx "$1"; }
has_focus() { [[ $(x getwindowfocus 2>/dev/null) == "$1" ]]; }

# Opens the grid's context menu at window coordinates X Y and prints the
# menu's window id.
open_menu() {
    x mousemove --window "$main_window" "$1" "$2" click 3
    local menu
    poll 5 program_popup >/dev/null || fail "no context menu appeared after a right-click at $1,$2"
    menu=$(program_popup)
    echo "$menu"
}

# choose_menu_entry X Y N: right-click at X Y and choose the menu's Nth entry
# with the keyboard.
choose_menu_entry() {
    local menu downs=()
    menu=$(open_menu "$1" "$2")
    for ((i = 0; i < $3; i++)); do downs+=(Down); done
    x key "${downs[@]}" Return
    poll 5 window_gone "$menu" || fail "the context menu stayed open after choosing entry $3"
}

# Waits for the file dialog to take the keyboard focus and prints its id.
focused_dialog() {
    local dialog
    poll 10 find_dialog >/dev/null || fail "the file dialog did not appear"
    dialog=$(find_dialog)
    poll 5 has_focus "$dialog" || fail "the file dialog did not get the keyboard focus"
    echo "$dialog"
}

# Waits for the file dialog to take the keyboard focus, presses the keys
# given (xdotool key names, or "type TEXT" to type text first) and waits for
# the dialog to close.
in_dialog() {
    local dialog
    dialog=$(focused_dialog)
    if [[ $1 == type ]]; then
        x type --delay 5 "$2"
        shift 2
    fi
    x key "$@"
    poll 5 window_gone "$dialog" || fail "the file dialog stayed open after the keys $*"
}

# Types PATH into the open file dialog's file name field and accepts it.
answer_dialog() { in_dialog type "$1" Return; }

cancel_dialog() { in_dialog Escape; }

