#!/usr/bin/env bash
# Builds and runs the benchmarks; the last lines give each figure as a ratio to the
# baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/build.sh
build/benchmarks/quillomat_benchmarks "$@"
