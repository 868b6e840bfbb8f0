#!/usr/bin/env bash
# Drives the built editor on a real X desktop the way a person would: Xvfb
# as the screen, evilwm as the window manager, xdotool as mouse and keyboard,
# xclip as a second program reading the clipboard, and screenshots to find
# the grid's cells.
#
# Usage: tests/e2e/desktop_test.sh PATH/TO/orvanel PATH/TO/liborvanel_slowdisk.so
# (the slow disk, tests/helpers/slowdisk.c, holds one file that loads for a
# few seconds)
#
# Needs: Xvfb, evilwm with the X core font "fixed" (xfonts-base), xdotool, xclip,
# xprop and xwininfo (x11-utils), ImageMagick (import, convert).
# Prints PASS or FAIL for every scenario and "N passed, M failed" at the end;
# exits non-zero when a scenario failed. The scenarios run in order against
# one run of the program, each starting where the one before left it; the
# last ones start it again with standard streams closed. On failure the
# working folder with screenshots and the program's output is kept and named.
set -euo pipefail
shopt -s inherit_errexit

fixtures=$(cd "$(dirname "$0")" && pwd)
source "$fixtures/arguments.sh"
program_and_shim liborvanel_slowdisk.so "$@"
needs Xvfb evilwm xdotool xclip xprop xwininfo import convert

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-desktop.XXXXXX")
data=$work/data # the program's working folder, where its dialogs open
mkdir -p "$data" "$data/slow" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$fixtures/people.csv" "$data/people.csv"

cleanup() { stop_program "screenshots and output"; }
trap cleanup EXIT

# ---------------------------------------------------------------- helpers

source "$fixtures/scenarios.sh"
source "$fixtures/program.sh"

# Reasons for a failure go to the scenario's log, shown under its FAIL line.
fail() {
    echo "$*" >&2
    import -window root "$work/failed-$scenario_slug.png" 2>/dev/null || true
    exit 1
}

# Screenshot of the main window: the pixel column X or row Y as lines of 1
# (white) and 0 (anything else).
window_shot() { import -window "$main_window" "$work/window.png"; }
pixel_row() {
    convert "$work/window.png" -crop "${window_width}x1+0+$1" +repage -depth 8 txt:- |
        awk 'NR > 1 { print ($3 == "#FFFFFF") ? 1 : 0 }'
}
pixel_column() {
    convert "$work/window.png" -crop "1x${window_height}+$1+0" +repage -depth 8 txt:- |
        awk 'NR > 1 { print ($3 == "#FFFFFF") ? 1 : 0 }'
}
# The white runs of a pixel line as "FIRST LAST" pairs.
white_runs() {
    awk '$1 == 1 && start < 0 { start = NR - 1 }
         $1 != 1 && start >= 0 { print start, NR - 2; start = -1 }
         BEGIN { start = -1 }
         END { if (start >= 0) print start, NR - 1 }'
}

# Asks the window to close, as the close button of a title bar would
# (evilwm's Ctrl+Alt+Escape on the window under the pointer), and waits for
# the program to end with status 0.
close_main_window() {
    local point
    point=$(cell_point 0 0)
    x mousemove --window "$main_window" ${point}
    x key ctrl+alt+Escape
    exited() { [[ -s $work/status ]]; }
    poll 10 exited || fail "the program still runs 10 s after its window was asked to close"
    [[ $(cat "$work/status") == 0 ]] || fail "the program ended with status $(cat "$work/status")"
}

# Finds the cells on a screenshot of the window: the cells are white, framed
# by grid lines, the row numbers to their left; the current cell is tinted.
# Writes shell assignments of the cells' edges to $work/grid.
measure_grid() {
    local geometry runs best=""
    geometry=$(x getwindowgeometry --shell "$main_window")
    window_width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    window_height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    window_shot
    # Left-aligned text leaves the right end of the last column white; the
    # last run there is the empty rest of the grid below the rows.
    mapfile -t rows < <(pixel_column $((window_width - 20)) | white_runs)
    ((${#rows[@]} > 0)) || return 1
    # The line just below the top of a row crosses no text; the row with the
    # most white runs there holds no current cell.
    for row in "${rows[@]}"; do
        runs=$(pixel_row $((${row% *} + 2)) | white_runs)
        (($(wc -l <<<"$runs") > $(wc -l <<<"$best"))) && best=$runs
    done
    mapfile -t columns <<<"$best"
    {
        echo "window_width=$window_width window_height=$window_height"
        printf 'columns=(%s)\n' "$(printf '"%s" ' "${columns[@]}")"
        printf 'rows=(%s)\n' "$(printf '"%s" ' "${rows[@]}")"
    } >"$work/grid"
}

# grid_shows COLUMNS ROWS: waits until a screenshot shows the grid with that
# many columns and at least that many rows (the empty rest of the grid may
# follow them), as it does once the window has painted a loaded table, and
# measures it.
grid_shows() {
    measured() { measure_grid && source "$work/grid" && ((${#columns[@]} == $1 && ${#rows[@]} >= $2)); }
    poll 5 measured "$1" "$2" || fail "no screenshot showed $1 columns and $2 rows: last ${columns[*]-}; ${rows[*]-}"
}

# cell_point ROW COLUMN: window coordinates of the middle of a cell.
cell_point() {
    [[ -n ${columns[$2]:-} && -n ${rows[$1]:-} ]] || fail "cell $1,$2 was not found on the screenshot of the grid"
    local column=${columns[$2]} row=${rows[$1]}
    echo "$(((${column% *} + ${column#* }) / 2)) $(((${row% *} + ${row#* }) / 2))"
}
click_cell() {
    local point
    point=$(cell_point "$1" "$2")
    x mousemove --window "$main_window" ${point} click 1
}
shift_click_cell() {
    local point
    point=$(cell_point "$1" "$2")
    x keydown shift mousemove --window "$main_window" ${point} click 1 keyup shift
}

# expect_clipboard TEXT: presses Ctrl+C in the grid and waits until the
# clipboard, read by xclip, holds exactly TEXT.
expect_clipboard() { expect_clipboard_after "$1" ctrl+c; }

# ---------------------------------------------------------------- desktop

xsession_start --window-manager --logs "$work" 1280x800 || exit 1

# What is read from data/slow/ comes at 2 MB/s, so that a file there takes
# seconds to load however fast the machine is; the shim logs each read.
program_env=(LD_PRELOAD="$shim" SLOWDISK_FOLDER="$data/slow" SLOWDISK_READ_BYTES_PER_SECOND=2000000
             SLOWDISK_LOG="$work/slowdisk.log")
start_program

main_window=""

# ---------------------------------------------------------------- scenarios

starts_with_runtype() {
    find_main_window
    expect_stdout 0 $'e2e\n'
}
scenario "the window appears and --runtype is echoed first" starts_with_runtype
main_window=$(cat "$work/main_window" 2>/dev/null || true)
if [[ -z $main_window ]]; then
    echo "0 passed, 1 failed"
    exit 1
fi

menu_dismissed_and_dialog_cancelled() {
    local offset menu height
    offset=$(stdout_size)
    menu=$(open_menu 200 200)
    # Before a load the menu holds one entry; its height is kept to count
    # the entries of the full menu later.
    height=$(x getwindowgeometry --shell "$menu" | sed -n 's/^HEIGHT=//p')
    echo "$height" >"$work/menu1.height"
    x key Escape
    poll 5 window_gone "$menu" || fail "Escape did not close the context menu"
    expect_stdout "$offset" $'123123123123\n'

    offset=$(stdout_size)
    choose_menu_entry 200 200 1
    cancel_dialog
    expect_stdout "$offset" $'\n取消选择\n'
}
scenario "a dismissed menu and a cancelled import say so" menu_dismissed_and_dialog_cancelled

import_through_dialog() {
    local offset heights
    offset=$(stdout_size)
    choose_menu_entry 200 200 1
    answer_dialog "$data/people.csv"
    expect_stdout "$offset" $'\n你选择的文件为:\n'"$data/people.csv"$'\n文件筛选器类型:  CSV Files (*.csv)\n'
    # The grid shows four rows of three cells, the header line included.
    grid_shows 3 4
    heights=$(for row in "${rows[@]:0:4}"; do echo $((${row#* } - ${row% *})); done | sort -u | wc -l)
    ((heights == 1)) || fail "the first four rows differ in height: ${rows[*]}"
    if ((${#rows[@]} > 4)); then
        # What follows the fourth row is the empty rest of the grid.
        ((${#rows[@]} == 5)) || fail "the screenshot shows ${#rows[@]} rows, not 4: ${rows[*]}"
        local first=${rows[0]} rest=${rows[4]}
        (($((${rest#* } - ${rest% *})) != $((${first#* } - ${first% *})))) ||
            fail "the screenshot shows a fifth row: ${rows[*]}"
    fi
}
scenario "importing people.csv through the file dialog fills the grid" import_through_dialog

copy_mouse_range() {
    click_cell 1 1
    shift_click_cell 3 2
    expect_clipboard $'Oslo\t31\t\n\t27\t\nRome\t\t\n'
}
scenario "Ctrl+C copies a range selected by click and shift+click" copy_mouse_range

copy_keyboard_range() {
    click_cell 2 0
    x key shift+Right shift+Right shift+Down
    expect_clipboard $'Bo\t\t27\t\nCai\tRome\t\t\n'
}
scenario "Ctrl+C copies a range extended with shift+arrow keys" copy_keyboard_range

copy_one_cell() {
    click_cell 1 0
    expect_clipboard $'Anna\t\n'
    # The clipboard stays the program's while it runs; a second reader, once
    # the first has its text, gets the same.
    [[ $(clipboard; echo .) == $'Anna\t\n.' ]] || fail "a second read of the clipboard differs"
}
scenario "Ctrl+C copies a single cell as a row of one" copy_one_cell

clone_add_and_save() {
    local point menu height1 height8 entry
    click_cell 3 0
    point=$(cell_point 3 1)
    # The menu after a load has eight entries of the same height.
    menu=$(open_menu ${point})
    height8=$(x getwindowgeometry --shell "$menu" | sed -n 's/^HEIGHT=//p')
    height1=$(cat "$work/menu1.height")
    x key Escape
    poll 5 window_gone "$menu" || fail "Escape did not close the context menu"
    echo "$height8" >"$work/menu8.height"
    entry=$(((height8 - height1) / 7))
    ((entry > 0 && (height8 - height1) % 7 == 0 && height1 >= entry)) ||
        fail "the menu is $height8 pixels high after a load, $height1 before: not eight entries"

    choose_menu_entry ${point} 1 # 克隆所选行
    choose_menu_entry ${point} 3 # 增加空白行
    local offset
    offset=$(stdout_size)
    choose_menu_entry ${point} 8 # 保存csv文件
    answer_dialog "$data/saved.csv"
    saved() { [[ -f $data/saved.csv ]] && cmp -s "$data/saved.csv" "$fixtures/people-saved.csv"; }
    if ! poll 5 saved; then
        if [[ -f $data/saved.csv ]]; then
            echo "saved.csv holds:" >&2
            show_bytes <"$data/saved.csv"
            echo "expected:" >&2
            show_bytes <"$fixtures/people-saved.csv"
        fi
        fail "saved.csv is missing or differs from people-saved.csv"
    fi
    expect_stdout "$offset" ""
}
scenario "clone a row, add a blank row, save through the file dialog" clone_add_and_save

# While a large file loads, neither the keyboard nor the mouse reaches the
# program: Escape and a right-click made while the progress window shows
# wait for the load's end, so the menu then offers every entry. (Escape used
# to close the progress window, and the menu opened mid-load offering only
# the import entry.) The file is on the slow disk, where its 12 MB take some
# 6 s to read, a block of 4 MB at a time: the progress window is up after
# the first block, well past its half-second delay. The program is stopped
# then, the keys and the click are queued while it is, and the progress
# window must stay until the whole file has been read.
input_waits_for_long_load() {
    local offset menu height queued=0 read_bytes
    awk 'BEGIN {
        print "c0,c1,c2,c3,c4,c5,c6,c7,c8,c9"
        for (row = 1; row < 240000; ++row) {
            line = "r" row
            for (column = 1; column < 10; ++column) line = line "," (row * column) % 9973
            print line
        }
    }' >"$data/slow/large.csv"
    offset=$(stdout_size)
    choose_menu_entry 200 200 7 # 导入csv文件
    answer_dialog "$data/slow/large.csv"
    poll 20 find_progress >/dev/null || fail "no window titled 请稍候 appeared while large.csv loaded"
    kill -STOP "$(program_pid)"
    # Near the top left, clear of the progress window in the middle.
    x key Escape && x mousemove --window "$main_window" 100 40 click 3 && queued=1
    kill -CONT "$(program_pid)"
    ((queued)) || fail "the keys and the click could not be sent while the program was stopped"
    progress_gone() { ! find_progress >/dev/null; }
    poll 60 progress_gone || fail "the progress window still shows 60 s into the load of large.csv"
    read_bytes=$(awk '$1 == "read" { sub("bytes=", "", $4); total += $4 } END { print total + 0 }' "$work/slowdisk.log")
    [[ $read_bytes == "$(stat -c %s "$data/slow/large.csv")" ]] ||
        fail "the progress window went when $read_bytes bytes of large.csv had been read"
    # A menu built during the load would offer only the import entry.
    poll 10 program_popup >/dev/null || fail "the right-click made during the load opened no menu after it"
    menu=$(program_popup)
    height=$(x getwindowgeometry --shell "$menu" | sed -n 's/^HEIGHT=//p')
    [[ $height == "$(cat "$work/menu8.height")" ]] ||
        fail "the menu after the load is $height pixels high, not $(cat "$work/menu8.height") as with all eight entries"
    x key Escape
    poll 5 window_gone "$menu" || fail "Escape did not close the context menu"
    expect_stdout "$offset" $'\n你选择的文件为:\n'"$data/slow/large.csv"$'\n文件筛选器类型:  CSV Files (*.csv)\n123123123123\n'
}
scenario "keys and clicks during a long load wait for its end" input_waits_for_long_load

close_window() {
    close_main_window
    local expected
    expected=$'e2e\n123123123123\n\n取消选择\n\n你选择的文件为:\n'"$data/people.csv"
    expected+=$'\n文件筛选器类型:  CSV Files (*.csv)\n123123123123\n'
    expected+=$'\n你选择的文件为:\n'"$data/slow/large.csv"$'\n文件筛选器类型:  CSV Files (*.csv)\n123123123123\n'
    expect_stdout 0 "$expected"
}
scenario "closing the window ends the program with status 0" close_window

# The session imported and saved through the file dialogs: the program and
# the toolkit keep no settings, history or last folder.
home_untouched() {
    local left
    left=$(cd "$work/home" && find . -mindepth 1 -not -path './.cache' -not -path './.cache/*')
    [[ -z $left ]] || fail "the session left in its home: $left"
}
scenario "the session leaves nothing in its home but caches" home_untouched

# edit_with_closed_streams FD...: starts the program again with the standard
# descriptors FD closed, imports people.csv, clones its second column and
# saves it, each through the menu and the dialog, and dismisses the menu. The
# lines all this writes to standard output (two for every cloned cell) once
# went into whatever the program opened next on descriptor 1: the X
# connection, after which the window answered no more, or with all three
# closed the event loop's wake-up descriptor.
edit_with_closed_streams() {
    local point menu fd target expected
    start_program "$@"
    find_main_window
    main_window=$(cat "$work/main_window")
    choose_menu_entry 200 200 1 # 导入csv文件
    answer_dialog "$data/people.csv"
    grid_shows 3 4
    click_cell 1 1
    point=$(cell_point 1 1)
    choose_menu_entry ${point} 2 # 克隆所选列
    rm -f "$data/cloned.csv"
    choose_menu_entry ${point} 8 # 保存csv文件
    answer_dialog "$data/cloned.csv"
    expected=$'name,city,age,city\nAnna,Oslo,31,Oslo\nBo,,27,\nCai,Rome, ,Rome'
    saved() { [[ -f $data/cloned.csv && $(cat "$data/cloned.csv"; echo .) == "$expected." ]]; }
    if ! poll 5 saved; then
        if [[ -f $data/cloned.csv ]]; then
            echo "cloned.csv holds:" >&2
            show_bytes <"$data/cloned.csv"
            echo "expected:" >&2
            printf '%s' "$expected" | show_bytes
        fi
        fail "cloned.csv is missing or differs from the table"
    fi
    # A dismissed menu writes a line too; the menu still opens after it.
    for _ in 1 2; do
        menu=$(open_menu ${point})
        x key Escape
        poll 5 window_gone "$menu" || fail "Escape did not close the context menu"
    done
    for fd in "$@"; do
        target=$(readlink "/proc/$(program_pid)/fd/$fd")
        [[ $target == /dev/null ]] || fail "descriptor $fd, closed at start, is $target and not /dev/null"
    done
    close_main_window
}
stdout_closed() { edit_with_closed_streams 1; }
scenario "started with standard output closed, it imports, clones, saves and still answers" stdout_closed
all_streams_closed() { edit_with_closed_streams 0 1 2; }
scenario "started with all three standard streams closed, likewise" all_streams_closed

echo "$passed passed, $failed failed"
((failed == 0))
