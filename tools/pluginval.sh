#!/usr/bin/env bash
# Runs pluginval (the plug-in validator JUCE projects use in CI) on the built bundle at its
# strictness 10, once per random seed, headless under Xvfb with a window manager. The seeds
# are printed, so that a failure can be run again with the same one; any failure fails. A test
# may be quiet for ten minutes, not pluginval's 30 s: a busy machine can hold one up that long.
#   tools/pluginval.sh [BUNDLE [PLUGINVAL]]
set -euo pipefail
cd "$(dirname "$0")/.."

bundle=${1:-build/Quillomat_artefacts/Release/VST3/Quillomat.vst3}
pluginval=${2:-../shared/tools/pluginval}
seeds=${QUILLOMAT_PLUGINVAL_SEEDS:-$(shuf -i 1-2147483647 -n 3 | tr '\n' ' ')}
logs="$PWD/build/pluginval"

if [ ! -x "$pluginval" ]; then
    echo "pluginval FAILED: no pluginval at $pluginval"
    exit 1
fi

# The plug-in's preferences file goes to a home of the run's own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$logs"

for seed in $seeds; do
    echo "pluginval, strictness 10, seed $seed"
    if ! HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" tests/InXvfb.sh "$pluginval" --strictness-level 10 --validate-in-process --timeout-ms 600000 \
            --random-seed "$seed" --output-dir "$logs" --validate "$bundle" > "$logs/seed-$seed.txt" 2>&1; then
        tail -n 40 "$logs/seed-$seed.txt"
        echo "pluginval FAILED with seed $seed (the whole log: $logs/seed-$seed.txt)"
        exit 1
    fi
    grep -E "^(SUCCESS|FAILED)" "$logs/seed-$seed.txt" || true
done
