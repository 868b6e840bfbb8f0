#!/usr/bin/env bash
# Checks that the Windows build draws itself scaled on a high-density screen,
# as it does on Linux: under wine, with the screen's DPI (LogPixels) at 96,
# then at 144 (150 %, which Qt 5 would round to 200 % unless told not to)
# and at 192, the editor's context menu must come out about one and a half
# and twice as wide and as high.
#
# Usage (DISPLAY and WINEPREFIX set, as scripts/windows/with-wine does; the
# prefix's DPI setting is changed):
#   tests/e2e/windows_hidpi_test.sh PATH/TO/orvanel.exe [SCREENSHOT_FOLDER]
# With a folder, a screenshot of the window and its menu at each DPI goes
# there (screen-DPI.png), to look at by eye.
set -euo pipefail
(($# == 1 || $# == 2)) || { echo "usage: $0 PATH/TO/orvanel.exe [SCREENSHOT_FOLDER]" >&2; exit 2; }
program=$(realpath "$1")
shots=${2:+$(realpath -m "$2")}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-wine-hidpi.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
source "$here/scenarios.sh"

find_main() { x search --onlyvisible --name '^OrvanelV1\.1   by Vellaquin\(Tormelind\)$' 2>/dev/null | head -n 1; }
program_popup() { find_popup --class '^orvanel\.exe$'; }

# menu_size DPI: prints the context menu's width and height at that DPI.
menu_size() {
    local dpi=$1 main menu WIDTH HEIGHT
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w
    (cd "$work" && wine "$program" >/dev/null 2>&1) &
    has_main() { [[ -n $(find_main) ]]; }
    poll 30 has_main || fail "no editor window appeared at $dpi DPI"
    main=$(find_main)
    # A click that comes before the window takes input is lost: right-click
    # again, ten times at most, until the menu shows.
    local click
    for click in {1..10}; do
        x mousemove --window "$main" 300 200 click 3
        poll 1 program_popup >/dev/null && break
    done
    program_popup >/dev/null || fail "no context menu appeared at $dpi DPI"
    menu=$(program_popup)
    eval "$(x getwindowgeometry --shell "$menu")"
    if [[ -n $shots ]]; then
        mkdir -p "$shots"
        import -window root "$shots/screen-$dpi.png"
    fi
    x key Escape
    x key --window "$main" alt+F4
    wait
    echo "$WIDTH $HEIGHT"
}

read -r width96 height96 < <(menu_size 96)
read -r width144 height144 < <(menu_size 144)
read -r width192 height192 < <(menu_size 192)
echo "menu at 96 DPI: ${width96}x${height96}, at 144 DPI: ${width144}x${height144}, at 192 DPI: ${width192}x${height192}"
# Text is laid out with the font's metrics at the larger pixel size, which
# hinting rounds: a one-line menu grows somewhat less than the DPI in one
# font and exactly as much in another (bench/README.md, "Figures behind the
# tests"). Unscaled, it would stay the same; rounded up, it would double at
# 144 DPI too.
# grows FACTOR BEFORE AFTER: AFTER is FACTOR times BEFORE, give or take two
# fifths of what it grows by.
grows() { awk -v f="$1" -v a="$2" -v b="$3" 'BEGIN { exit !(a > 0 && b / a >= f - (f - 1) / 5 * 2 && b / a <= f + (f - 1) / 5 * 2) }'; }
failed=0
for dpi in 144 192; do
    factor=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
    width=width$dpi height=height$dpi
    if grows "$factor" "$width96" "${!width}" && grows "$factor" "$height96" "${!height}"; then
        echo "PASS: the context menu grows $factor times at $dpi DPI"
    else
        echo "FAIL: the context menu does not grow $factor times at $dpi DPI"
        failed=1
    fi
done
exit $failed
