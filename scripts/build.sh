#!/usr/bin/env bash
# Configures and builds a Release tree in build/ and installs the programs into build/bin/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/build" >/dev/null
cmake --build build -j "$jobs"
cmake --install build >/dev/null
