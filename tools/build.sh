#!/usr/bin/env bash
# Configures and builds Quillomat: by default the plug-in, the headless host and the tests in
# build/ (the benchmarks and the pictures tool when named as targets). Arguments go to the
# CMake configure step.
#   QUILLOMAT_BUILD_DIR     build folder (default build)
#   QUILLOMAT_BUILD_TYPE    CMake build type (default Release)
#   QUILLOMAT_BUILD_TARGET  what to build: targets separated by spaces (default all)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${QUILLOMAT_BUILD_DIR:-build}

# Lets ccache reuse objects between clones of the repository in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# Ninja compiles a program's own files while the libraries it links are still being built, so
# both cores stay busy to the end of a tree. A folder configured before keeps its generator.
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)

cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE="${QUILLOMAT_BUILD_TYPE:-Release}" "$@"
read -r -a targets <<< "${QUILLOMAT_BUILD_TARGET:-all}"
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
