#!/usr/bin/env bash
# Checks that the editor draws itself scaled on a high-density screen. It is
# shown on a virtual screen as it is, with QT_SCALE_FACTOR=2 and 1.5, and
# with the X resource Xft.dpi at 192 (twice the usual 96), as desktops
# announce a high-density screen. The window's first size, its context menu
# and the text in the menu must all grow by that factor. (A density of 144
# is rounded to 200 % on X11, where the density may come from a monitor's
# reported size; the Windows check measures 150 %.)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/screenshot
install_tools
scripts/install-deps x11-xserver-utils
# The editor that scripts/test and the desktop stage built, not one more
# build of it in scripts/screenshot's folder.
build=$PWD/build
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target orvanel

# measure RUN DPI [NAME=VALUE...]: shows the editor on a screen with that
# Xft.dpi, with that extra environment, opens its context menu, and records
# in the arrays below, under RUN, the sizes in screen pixels.
declare -A window_width window_height menu_width menu_height text_height
measure() {
    local run=$1 dpi=$2 X Y WIDTH HEIGHT SCREEN WINDOW shot="$workdir/screen-$1.png"
    shift 2
    xsession_start 1280x800
    xrdb -nocpp -merge <<<"Xft.dpi: $dpi"
    start_editor "$@"
    eval "$(xdotool getwindowgeometry --shell "$main_window")"
    window_width[$run]=$WIDTH
    window_height[$run]=$HEIGHT
    open_menu
    eval "$(xdotool getwindowgeometry --shell "$menu_window")"
    menu_width[$run]=$WIDTH
    menu_height[$run]=$HEIGHT
    import -window root "$shot"
    stop_session
    # Inside the menu's frame only the entry's text differs from the background.
    text_height[$run]=$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
        -shave "$((HEIGHT / 8))" -fuzz 20% -trim -format '%h' info:)
    echo "$run: window ${window_width[$run]}x${window_height[$run]}," \
        "menu ${menu_width[$run]}x${menu_height[$run]}, text ${text_height[$run]} px high"
}
measure plain 96
measure QT_SCALE_FACTOR=2 96 QT_SCALE_FACTOR=2
measure Xft.dpi=192 192
measure QT_SCALE_FACTOR=1.5 96 QT_SCALE_FACTOR=1.5

passed=0
failed=0
# check RUN FACTOR WHAT SIZES: SIZES[RUN] must be about FACTOR times
# SIZES[plain], within a tenth of it (the font's hinting rounds the text).
check() {
    local -n sizes=$4
    local plain=${sizes[plain]} scaled=${sizes[$1]}
    if awk -v a="$plain" -v b="$scaled" -v f="$2" 'BEGIN { exit !(a > 0 && b / a >= f * 0.9 && b / a <= f * 1.1) }'; then
        echo "ok: $1: the $3 grows $2 times ($plain -> $scaled)"
        passed=$((passed + 1))
    else
        echo "FAILED: $1: the $3 does not grow $2 times ($plain -> $scaled)" >&2
        failed=$((failed + 1))
    fi
}
declare -A factor=([QT_SCALE_FACTOR=2]=2 [Xft.dpi=192]=2 [QT_SCALE_FACTOR=1.5]=1.5)
for run in QT_SCALE_FACTOR=2 Xft.dpi=192 QT_SCALE_FACTOR=1.5; do
    check "$run" "${factor[$run]}" "window's width" window_width
    check "$run" "${factor[$run]}" "window's height" window_height
    check "$run" "${factor[$run]}" "menu's width" menu_width
    check "$run" "${factor[$run]}" "menu's height" menu_height
    check "$run" "${factor[$run]}" "height of the menu's text" text_height
done

echo "hidpi: $passed passed, $failed failed"
((failed == 0))
