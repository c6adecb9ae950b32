#!/usr/bin/env bash
# Builds and runs the benchmarks; the last lines give each figure as a ratio to the
# baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

QUILLOMAT_BUILD_TARGET="all quillomat_benchmarks quillomat_window_benchmark quillomat_export_benchmark quillomat_history_benchmark" \
    tools/build.sh
report=$(mktemp)
trap 'rm -f "$report"' EXIT

{
    # Repeated and interleaved, so that a busy moment of the machine does not land on one side.
    build/benchmarks/quillomat_benchmarks --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true "$@"

    # The window as a host runs it, at its largest size and at a small one.
    build/benchmarks/quillomat_window_benchmark

    # The export of a whole 10-minute ring beside a plain write of the same bytes.
    build/benchmarks/quillomat_export_benchmark build/export-benchmark

    # The history's writer for engines fed in real time.
    build/benchmarks/quillomat_history_benchmark
} | tee "$report"

# One line per goal, last.
echo
grep '^goal' "$report"
