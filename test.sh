#!/usr/bin/env bash
# Installs the dependencies, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test under ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTEVRO_SANITIZE=ON -DTEVRO_BENCH=OFF -DTEVRO_TIME_DIVISOR=10 >/dev/null
cmake --build build/asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TZ=UTC
ctest --test-dir build/asan --output-on-failure -j"$(nproc)" "$@"
