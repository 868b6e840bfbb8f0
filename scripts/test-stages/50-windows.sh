#!/usr/bin/env bash
# The Windows program: cross-built with mingw-w64 against a static Qt (built
# once per machine and kept in a cache), its tests and a desktop scenario run
# under wine, and its ZIP and installer made and tried (scripts/build-windows).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-windows
