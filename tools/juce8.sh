#!/usr/bin/env bash
# Builds Quillomat against JUCE 8.0.10, the framework version it names, beside the default
# build on Debian's JUCE 7, and runs the tests that matter for a framework change there: the
# unit tests (those that need a display on a private X display), the headless host's checks on
# the VST3 bundle and the time references of takes saved from its window, Ardour's scanner on
# it, the LV2 bundle in lilv's hosts, and the standalone recorder on a JACK server.
#   tools/juce8.sh [ARCHIVE]    (default ../shared/juce/JUCE-8.0.10.tar.xz)
# The archive is unpacked into build-juce8/, never into the project's own tree.
set -euo pipefail
cd "$(dirname "$0")/.."

archive=${1:-../shared/juce/JUCE-8.0.10.tar.xz}
dir=build-juce8
[ -f "$archive" ] || { echo "no JUCE 8 archive at $archive"; exit 1; }

mkdir -p "$dir"
[ -f "$dir/JUCE-8.0.10/CMakeLists.txt" ] || tar -xJf "$archive" -C "$dir"

QUILLOMAT_BUILD_DIR=$dir \
QUILLOMAT_BUILD_TARGET="Quillomat_VST3 Quillomat_LV2 Quillomat_Standalone QuillomatHost quillomat_tests quillomat_lv2_host" \
    tools/build.sh -DQUILLOMAT_JUCE_DIR="$PWD/$dir/JUCE-8.0.10"

artefacts=$dir/Quillomat_artefacts/Release
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

echo "== unit tests on JUCE 8"
"$dir/tests/quillomat_tests" --gtest_brief=1
tests/InXvfb.sh "$dir/tests/quillomat_tests" --gtest_brief=1 --gtest_filter='TakeMenu.*'

echo "== the VST3 bundle built on JUCE 8, in our host"
for check in identity layouts passthrough state; do
    HOME=$home "$dir/quillomat-host" "$check" "$artefacts/VST3/Quillomat.vst3"
done

echo "== takes played around the timeline's zero, saved from the JUCE 8 bundle's window"
HOME=$home tests/InXvfb.sh tests/TimelineTake.sh "$dir/quillomat-host" "$artefacts/VST3/Quillomat.vst3"

echo "== the VST3 bundle built on JUCE 8, in Ardour's scanner"
cmake -DBUNDLE="$artefacts/VST3/Quillomat.vst3" -DHOME="$home" -P tests/ArdourScan.cmake

echo "== the LV2 bundle built on JUCE 8, in lilv's hosts"
for check in info audio state hostile_state; do
    python3 tests/lv2/Lv2Checks.py "$check" "$artefacts/LV2" "$dir/tests/quillomat_lv2_host"
done

echo "== the standalone recorder built on JUCE 8"
tests/InXvfb.sh tests/StandaloneRecorder.sh "$artefacts/Standalone/Quillomat"
