#!/usr/bin/env bash
# Builds and runs the benchmarks; the last lines give each figure as a ratio to the
# baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/build.sh
# Repeated and interleaved, so that a busy moment of the machine does not land on one side.
build/benchmarks/quillomat_benchmarks --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"

build/benchmarks/quillomat_window_benchmark
