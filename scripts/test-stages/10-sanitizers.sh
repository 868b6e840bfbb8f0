#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan and runs it there: a memory error, a leak of the editor's own
# or undefined behaviour fails the test that meets it.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps $(cat scripts/build-packages.txt)

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_USE_MIMALLOC=OFF -DORVANEL_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
cmake --build build-asan -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
# tst_closedpipe preloads a library that logs write() before it passes it
# on, which puts it ahead of the sanitizer's runtime; that order is harmless.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/test-stages/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The address-space limit tests need an allocator that fails as malloc does:
# AddressSanitizer's reserves terabytes of address space and aborts instead.
# The table of a few gigabytes runs in the plain build only: under the
# sanitizers it would take several times its memory and time.
ctest --test-dir build-asan -j"$(nproc)" --output-on-failure --timeout 600 -E '^(tst_memory_limit|tst_large_table)$'
