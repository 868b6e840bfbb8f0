# A virtual X screen for the desktop tests, the benchmark and the scripts
# that show the editor (sourced): Xvfb, with or without a window manager,
# and a look for the popup windows a program shows, such as its context menu.
#
#   source tests/support/xsession.sh
#   trap xsession_stop EXIT                 # or call it from your own trap
#   xsession_start --window-manager 1280x800 || exit 1
#   poll 5 find_popup --pid "$pid" >/dev/null || ...
#   xsession_stop
#
# Needs Xvfb; evilwm, xfonts-base and xprop for the window manager; xdotool
# and xwininfo for find_popup.

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
poll() {
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

xsession_xvfb_pid=""
xsession_wm_pid=""
xsession_folder=""
xsession_own_folder=0
xsession_old_display=""

# xsession_start [--window-manager] [--logs FOLDER] [WIDTHxHEIGHT]: starts
# Xvfb on a free display (1280x800 unless told) and exports DISPLAY; with
# --window-manager, evilwm too, and returns once it manages the screen. Their
# logs go to FOLDER (default: a folder of its own, which xsession_stop
# removes). When either fails to start, its log is shown, what was started
# is stopped and it returns 1.
xsession_start() {
    local window_manager=0 size=1280x800
    xsession_folder=""
    while (($#)); do
        case $1 in
        --window-manager) window_manager=1 ;;
        --logs) xsession_folder=$2; shift ;;
        *) size=$1 ;;
        esac
        shift
    done
    xsession_own_folder=0
    if [[ -z $xsession_folder ]]; then
        xsession_folder=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-xsession.XXXXXX") || return 1
        xsession_own_folder=1
    fi
    xsession_old_display=${DISPLAY-unset}
    rm -f "$xsession_folder/display"
    # Without -noreset the server forgets the X resources set with xrdb as
    # soon as xrdb, then its only client, disconnects.
    Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp \
        3>"$xsession_folder/display" 2>"$xsession_folder/xvfb.log" &
    xsession_xvfb_pid=$!
    xsession_xvfb_settled() {
        [[ -s $xsession_folder/display ]] || ! kill -0 "$xsession_xvfb_pid" 2>/dev/null
    }
    if ! poll 10 xsession_xvfb_settled || [[ ! -s $xsession_folder/display ]]; then
        echo "Xvfb did not start; it said:" >&2
        sed 's/^/    /' "$xsession_folder/xvfb.log" >&2
        xsession_stop
        return 1
    fi
    DISPLAY=:$(head -n 1 "$xsession_folder/display")
    export DISPLAY
    ((window_manager)) || return 0

    # evilwm's own default font, "variable", is a Helvetica that few machines
    # have; "fixed" comes with xfonts-base.
    evilwm -fn fixed >"$xsession_folder/evilwm.log" 2>&1 &
    xsession_wm_pid=$!
    xsession_wm_settled() {
        ! kill -0 "$xsession_wm_pid" 2>/dev/null ||
            [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]]
    }
    # Without its window manager every test that closes or focuses a window
    # would fail for a reason of the machine; say so at once instead.
    if ! poll 20 xsession_wm_settled || ! kill -0 "$xsession_wm_pid" 2>/dev/null; then
        echo "the window manager evilwm is not running; it said:" >&2
        sed 's/^/    /' "$xsession_folder/evilwm.log" >&2
        echo "(evilwm needs the X core font \"fixed\", which the package xfonts-base has)" >&2
        xsession_stop
        return 1
    fi
}

# xsession_stop: ends the window manager and the screen that xsession_start
# started, waits for them to go and puts DISPLAY back. Does nothing when
# nothing runs, so it can be called again from a trap.
xsession_stop() {
    local pid
    for pid in $xsession_wm_pid $xsession_xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [[ -n $xsession_xvfb_pid ]]; then
        if [[ $xsession_old_display == unset ]]; then unset DISPLAY; else export DISPLAY=$xsession_old_display; fi
    fi
    xsession_wm_pid=""
    xsession_xvfb_pid=""
    ((xsession_own_folder)) && rm -rf "$xsession_folder"
    xsession_own_folder=0
    return 0
}

# is_popup WINDOW: whether the window is one the window manager leaves alone
# (override-redirect), as toolkits make their menus and drop-down lists,
# under wine too; main windows, dialogs and progress windows are managed.
is_popup() {
    [[ $(timeout 10 xwininfo -id "$1" 2>/dev/null) == *'Override Redirect State: yes'* ]]
}

# find_popup SEARCH...: prints the id of a popup shown now among the windows
# `xdotool search --onlyvisible SEARCH...` finds (--pid PID, --class CLASS);
# fails when none is shown.
find_popup() {
    local id
    for id in $(timeout 10 xdotool search --onlyvisible "$@" 2>/dev/null); do
        if is_popup "$id"; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
