#!/usr/bin/env bash
# Builds the libFuzzer target for the file format (fuzz/) with clang in
# build-fuzz-stage (apart from scripts/fuzz's build-fuzz, which may be
# fuzzing meanwhile), replays the committed corpus and fuzzes a fixed number of inputs
# from a fixed seed, so that a commit is tried on the same inputs every time
# and a failure here is one of that commit's. A crash, a sanitizer report or
# a broken property fails the run and leaves the input in
# build-fuzz-stage/artifacts/. Fuzzing for longer, with a seed of its own each
# time, is scripts/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps $(cat scripts/build-packages.txt) clang libclang-rt-dev

build=${ORVANEL_FUZZ_BUILD:-build-fuzz-stage}
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja
cmake --build "$build" -j"$(nproc)"

# The inputs this run adds go to a folder emptied first, apart from the
# committed corpus and from scripts/fuzz's. What the run tries also follows
# the addresses the target is loaded at (compared pointers feed the
# mutations): address randomisation is off for it where the system allows.
added=$build/stage-corpus
rm -rf "$added"
mkdir -p "$added" "$build/artifacts"
fixed_addresses=(setarch "$(uname -m)" --addr-no-randomize)
if ! "${fixed_addresses[@]}" true 2>/dev/null; then
    echo "fuzz: address randomisation stays on here; the inputs tried may differ from run to run" >&2
    fixed_addresses=()
fi
"${fixed_addresses[@]}" "$build/fuzz_csvformat" -seed=1 -runs="${ORVANEL_FUZZ_RUNS:-300000}" -reload=0 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$added" fuzz/corpus
