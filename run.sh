#!/usr/bin/env bash
# Installs the dependencies, builds the node optimised and runs it with the given words.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTEVRO_TESTS=OFF >/dev/null
cmake --build build/release --target TEVROConsole -j"$(nproc)"
exec build/release/TEVROConsole "$@"
