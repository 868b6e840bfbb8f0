# Shared by the desktop tests (sourced): the program's standard output, the
# clipboard and the scenario runner, with the virtual screen, poll and
# find_popup of tests/support/xsession.sh. The test defines $work (its
# working folder, with the program's output in $work/stdout) and fail().

source "$(dirname "${BASH_SOURCE[0]}")/../support/xsession.sh"

x() { timeout 10 xdotool "$@"; }

show_bytes() { od -An -c | sed 's/^/        /' >&2; }

# The line break the program writes to standard output.
stdout_line_break=$'\n'

# What the program printed from byte offset $1 on.
stdout_since() { tail -c +"$(($1 + 1))" "$work/stdout"; }
stdout_size() { stat -c %s "$work/stdout"; }

# expect_stdout OFFSET TEXT: waits until the program has printed exactly TEXT
# (its lines broken with LF here) after OFFSET.
expect_stdout() {
    local offset=$1 expected=${2//$'\n'/$stdout_line_break}
    stdout_matches() { [[ $(stdout_since "$offset"; echo .) == "$expected." ]]; }
    if ! poll 10 stdout_matches; then
        echo "the program printed:" >&2
        stdout_since "$offset" | show_bytes
        echo "expected:" >&2
        printf '%s' "$expected" | show_bytes
        fail "unexpected standard output"
    fi
}

clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }

# expect_clipboard_after TEXT KEY...: presses the keys and waits until the
# clipboard, read by xclip, holds exactly TEXT.
expect_clipboard_after() {
    local expected=$1
    shift
    x key "$@"
    clipboard_matches() { [[ $(clipboard; echo .) == "$expected." ]]; }
    if ! poll 5 clipboard_matches; then
        echo "the clipboard holds:" >&2
        { clipboard || echo "(nothing: xclip found no text on the clipboard)"; } | show_bytes
        echo "expected:" >&2
        printf '%s' "$expected" | show_bytes
        fail "unexpected clipboard text after the keys $*"
    fi
}

passed=0
failed=0
keep_work=0
scenario_slug=""

# scenario NAME FUNCTION: runs FUNCTION in a subshell that stops at its first
# failing command, and reports it; what it wrote to standard error is shown
# under its FAIL line.
scenario() {
    local name=$1 status
    scenario_slug=$2
    set +e
    (
        set -e
        [[ -e $work/grid ]] && source "$work/grid"
        "$2"
    ) 2>"$work/$2.log"
    status=$?
    set -e
    if ((status == 0)); then
        echo "PASS: $name"
        passed=$((passed + 1))
    else
        echo "FAIL: $name"
        sed 's/^/    /' "$work/$2.log"
        failed=$((failed + 1))
        keep_work=1
    fi
}
