#!/usr/bin/env bash
# Builds and runs the benchmarks; the last lines give each figure as a ratio to the
# baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/build.sh
# Repeated and interleaved, so that a busy moment of the machine does not land on one side.
build/benchmarks/quillomat_benchmarks --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"

# The window's frame cost, first with the C library's allocator as a fresh process has it, then
# with it keeping freed memory (as in a long-running host): the renderer's per-frame scratch
# memory otherwise goes back to the system and is faulted in again on every frame.
build/benchmarks/quillomat_window_benchmark
echo "With the allocator keeping its memory:"
MALLOC_MMAP_THRESHOLD_=100000000 MALLOC_TRIM_THRESHOLD_=1000000000 build/benchmarks/quillomat_window_benchmark

# The export of a whole 10-minute ring beside a plain write of the same bytes.
build/benchmarks/quillomat_export_benchmark build/export-benchmark
