#!/usr/bin/env bash
# Builds the libFuzzer target for the file format (fuzz/) with clang in
# build-fuzz and runs it for a minute, starting from the committed corpus.
# A crash, a sanitizer report or a broken property fails the run and leaves
# the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps $(cat scripts/build-packages.txt) clang libclang-rt-dev

CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja
cmake --build build-fuzz -j2

# What this run finds stays out of the committed corpus.
mkdir -p build-fuzz/corpus build-fuzz/artifacts
build-fuzz/fuzz_csvformat -max_total_time="${ORVANEL_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus fuzz/corpus
