#!/usr/bin/env bash
# Makes the release twice, into two folders, and checks that it holds every
# file and that both runs gave the same bytes (the same SHA256SUMS).
set -euo pipefail
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-release-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

bash scripts/release "$scratch/first" >/dev/null
bash scripts/release "$scratch/second" >/dev/null

version=$(sed -nE 's/^project\(Orvanel VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
failed=0
for file in "orvanel_$version-1_amd64.deb" "orvanel-$version-win64.zip" "orvanel-$version-win64-setup.exe" \
            "orvanel-$version-source.tar.gz" SHA256SUMS; do
    [[ -f $scratch/first/$file ]] || { echo "FAILED: the release has no $file" >&2; failed=1; }
done
ls "$scratch"/first/qt-source/qtbase-opensource-src_*.dsc >/dev/null || { echo "FAILED: the release has no Qt source" >&2; failed=1; }
ls "$scratch"/first/mimalloc-source/mimalloc_*.dsc >/dev/null || { echo "FAILED: the release has no mimalloc source" >&2; failed=1; }
(cd "$scratch/first" && sha256sum --quiet -c SHA256SUMS) || { echo "FAILED: SHA256SUMS does not match the files" >&2; failed=1; }
if cmp -s "$scratch/first/SHA256SUMS" "$scratch/second/SHA256SUMS"; then
    echo "ok: two releases of the same commit are the same, byte for byte"
else
    echo "FAILED: two releases of the same commit differ:" >&2
    diff "$scratch/first/SHA256SUMS" "$scratch/second/SHA256SUMS" >&2 || true
    failed=1
fi
cat "$scratch/first/SHA256SUMS"
((failed == 0))
