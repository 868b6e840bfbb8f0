#!/usr/bin/env bash
# The Windows program: cross-built with mingw-w64 against a static Qt (built
# once per machine and kept in a cache), its tests and a desktop scenario run
# under wine, and its ZIP and installer made and tried (scripts/build-windows);
# then the third-party notices checked against what orvanel.exe links.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-windows
qt=$(scripts/windows/build-qt | tail -n 1)
mimalloc=$(scripts/windows/build-mimalloc | tail -n 1)
python3 tools/gen_notices.py --qt-source "$qt/source" --mimalloc-source "$mimalloc/source" \
    --link-map build-windows/src/orvanel.map --check
