#!/usr/bin/env bash
# Checks that the sources are laid out as .clang-format says and that no
# comment runs past 100 columns (tools/check_layout.py).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps clang-format python3 git
python3 tools/check_layout.py
