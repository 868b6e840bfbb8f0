#!/usr/bin/env bash
# Checks that the Windows build draws itself scaled on a high-density screen,
# as it does on Linux: under wine, with the screen's DPI (LogPixels) at 96
# and then at 192, the editor's context menu must come out about twice as
# wide and twice as high.
#
# Usage (DISPLAY and WINEPREFIX set, as scripts/windows/with-wine does; the
# prefix's DPI setting is changed):
#   tests/e2e/windows_hidpi_test.sh PATH/TO/orvanel.exe
set -euo pipefail
(($# == 1)) || { echo "usage: $0 PATH/TO/orvanel.exe" >&2; exit 2; }
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-wine-hidpi.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
source "$here/scenarios.sh"

visible_windows() { x search --onlyvisible --class '^orvanel\.exe$' 2>/dev/null || true; }
find_main() { x search --onlyvisible --name '^OrvanelV1\.1   by Vellaquin\(Tormelind\)$' 2>/dev/null | head -n 1; }
window_count_is() { (($(visible_windows | wc -l) == $1)); }

# menu_size DPI: prints the context menu's width and height at that DPI.
menu_size() {
    local dpi=$1 main menu WIDTH HEIGHT
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w
    (cd "$work" && wine "$program" >/dev/null 2>&1) &
    has_main() { [[ -n $(find_main) ]]; }
    poll 30 has_main || fail "no editor window appeared at $dpi DPI"
    main=$(find_main)
    sleep 1
    x mousemove --window "$main" 300 200 click 3
    poll 10 window_count_is 2 || fail "no context menu appeared at $dpi DPI"
    menu=$(visible_windows | grep -vx "$main" | head -n 1)
    eval "$(x getwindowgeometry --shell "$menu")"
    x key Escape
    x key --window "$main" alt+F4
    wait
    echo "$WIDTH $HEIGHT"
}

read -r width96 height96 < <(menu_size 96)
read -r width192 height192 < <(menu_size 192)
echo "menu at 96 DPI: ${width96}x${height96}, at 192 DPI: ${width192}x${height192}"
# Text is laid out with the font's metrics at twice the pixel size, which
# hinting rounds: a one-line menu in one font grows 1.79 times (28 to 50
# pixels), in another exactly twice. Unscaled, it would stay the same.
doubles() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > 0 && b / a >= 1.6 && b / a <= 2.4) }'; }
if doubles "$width96" "$width192" && doubles "$height96" "$height192"; then
    echo "PASS: the context menu doubles at twice the DPI"
else
    echo "FAIL: the context menu does not double at twice the DPI"
    exit 1
fi
