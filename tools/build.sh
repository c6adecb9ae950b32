#!/usr/bin/env bash
# Configures and builds Quillomat in build/ (the plug-in, the headless host, the tests and
# the benchmarks). Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build -j"$(nproc)"
