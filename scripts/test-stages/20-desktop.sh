#!/usr/bin/env bash
# Runs the built editor on a real X desktop (Xvfb with a small window
# manager) and drives it with mouse and keyboard: import and save through the
# file dialogs, Ctrl+C read back by another program, input during a long
# load, closing the window; then a save to a disk that holds its flush and an
# import from a disk that reads slowly (the shim tests/helpers/slowdisk.c
# preloaded), during which the window must go on answering; then saves over
# a file on a disk that refuses the data late (tests/helpers/failingdisk.c).
set -euo pipefail
cd "$(dirname "$0")/../.."
# evilwm needs an X core font, which xfonts-base brings, or it exits at once.
scripts/install-deps xvfb xauth xdotool xclip x11-utils imagemagick evilwm xfonts-base

if [[ ! -f build/CMakeCache.txt ]]; then
    scripts/install-deps $(cat scripts/build-packages.txt)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target orvanel orvanel_slowdisk orvanel_failingdisk

timeout 300 bash tests/e2e/desktop_test.sh build/src/orvanel build/tests/helpers/liborvanel_slowdisk.so
timeout 300 bash tests/e2e/slow_disk_test.sh build/src/orvanel build/tests/helpers/liborvanel_slowdisk.so
timeout 300 bash tests/e2e/slow_read_test.sh build/src/orvanel build/tests/helpers/liborvanel_slowdisk.so
timeout 300 bash tests/e2e/failing_disk_test.sh build/src/orvanel build/tests/helpers/liborvanel_failingdisk.so
