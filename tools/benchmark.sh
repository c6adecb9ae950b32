#!/usr/bin/env bash
# Builds and runs the benchmarks; the last lines give each figure as a ratio to the
# baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/build.sh
# Repeated and interleaved, so that a busy moment of the machine does not land on one side.
build/benchmarks/quillomat_benchmarks --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"

# The window's frame cost at its largest size.
build/benchmarks/quillomat_window_benchmark

# The export of a whole 10-minute ring beside a plain write of the same bytes.
build/benchmarks/quillomat_export_benchmark build/export-benchmark
