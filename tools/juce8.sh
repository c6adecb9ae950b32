#!/usr/bin/env bash
# Builds Quillomat against JUCE 8.0.10, the framework version it names, beside the default
# build on Debian's JUCE 7, and runs the same tests there through CTest: the list is the main
# tree's, so nothing can drift out of it (the sanitizer trees stay with JUCE 7).
#   tools/juce8.sh [ARCHIVE]    (default ../shared/juce/JUCE-8.0.10.tar.xz)
# The archive is unpacked into build-juce8/, never into the project's own tree.
set -euo pipefail
cd "$(dirname "$0")/.."

archive=${1:-../shared/juce/JUCE-8.0.10.tar.xz}
dir=build-juce8
[ -f "$archive" ] || { echo "no JUCE 8 archive at $archive"; exit 1; }

mkdir -p "$dir"
[ -f "$dir/JUCE-8.0.10/CMakeLists.txt" ] || tar -xJf "$archive" -C "$dir"

QUILLOMAT_BUILD_DIR=$dir tools/build.sh -DQUILLOMAT_JUCE_DIR="$PWD/$dir/JUCE-8.0.10"

cd "$dir"
ctest --output-on-failure -j"$(nproc)"
