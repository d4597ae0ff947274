#!/usr/bin/env bash
# Installs the dependencies, builds the node optimised and runs it as the
# initial speaker of a one-node lab network whose files stay in lab/ beside
# this script. Deleting lab/ starts the network over.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTEVRO_TESTS=OFF >/dev/null
cmake --build build/release --target TEVROConsole -j"$(nproc)"
lab="$(pwd)/lab"
if [ ! -e "$lab/.config/.config" ]; then
    mkdir -p "$lab/.config"
    cp scripts/lab.config "$lab/.config/.config"
fi
exec build/release/TEVROConsole -p "$lab" init
