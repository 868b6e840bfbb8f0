#!/usr/bin/env bash
# The Windows program: cross-built with mingw-w64 against a static Qt (built
# once per machine and kept in a cache), its tests and a desktop scenario run
# under wine, and its ZIP and installer made and tried (scripts/build-windows);
# then the third-party notices checked against what orvanel.exe links, and
# the ZIP and the installer packed twice, on tmpfs and on the disk, to the
# same bytes.
set -euo pipefail
cd "$(dirname "$0")/../.."
# The ctest in scripts/build-windows: a test program a core under wine.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
bash scripts/build-windows
qt=$(scripts/windows/build-qt | tail -n 1)
mimalloc=$(scripts/windows/build-mimalloc | tail -n 1)
python3 tools/gen_notices.py --qt-source "$qt/source" --mimalloc-source "$mimalloc/source" \
    --link-map build-windows/src/orvanel.map --check

# The ZIP and the installer hold their files in the order of the names,
# whatever order the file system returns them in: packed once from a
# staging folder on tmpfs and once from one on the disk, with the times a
# release sets, they are the same bytes.
shm=/dev/shm
[[ -d $shm && -w $shm ]] || { echo "FAILED: there is no tmpfs at /dev/shm to pack on" >&2; exit 1; }
packs=("$(mktemp -d "$shm/orvanel-pack.XXXXXX")" "$(mktemp -d "$PWD/build-windows/pack.XXXXXX")")
trap 'rm -rf "${packs[@]}"' EXIT
epoch=$(git log -1 --format=%ct)
for pack in "${packs[@]}"; do
    (cd build-windows && export SOURCE_DATE_EPOCH=$epoch TZ=UTC &&
        cpack -G ZIP -B "$pack" >/dev/null && cpack -G NSIS -B "$pack" >/dev/null)
done
for package in win64.zip win64-setup.exe; do
    first=("${packs[0]}"/orvanel-*-"$package")
    second=("${packs[1]}"/orvanel-*-"$package")
    if cmp "${first[0]}" "${second[0]}"; then
        echo "ok: the $package packed on tmpfs and on the disk is the same bytes"
    else
        echo "FAILED: the $package packed on tmpfs and on the disk differs" >&2
        exit 1
    fi
done
