# The command line of the Linux desktop tests (sourced first): the built
# program and the library to preload into it, and the tools they drive it
# with. Sets $program and $shim; exits with status 2 when anything is
# missing.

# program_and_shim LIBRARY_NAME ARGUMENT...: takes PATH/TO/orvanel and
# PATH/TO/LIBRARY_NAME from the arguments.
program_and_shim() {
    local name=$1
    shift
    (($# == 2)) || { echo "usage: $0 PATH/TO/orvanel PATH/TO/$name" >&2; exit 2; }
    program=$(realpath "$1")
    shim=$(realpath "$2")
    [[ -x $program ]] || { echo "$0: $program is not an executable" >&2; exit 2; }
    [[ -f $shim ]] || { echo "$0: $shim is missing" >&2; exit 2; }
}

# needs TOOL...: every tool is on the PATH.
needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
    done
}
