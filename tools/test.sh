#!/usr/bin/env bash
# Builds everything and runs all the tests: the unit tests, the headless-host checks on the
# built bundle, Ardour's scanner, and the stress test built a second time with
# ThreadSanitizer (in build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."

QUILLOMAT_BUILD_DIR=build-tsan QUILLOMAT_BUILD_TYPE=RelWithDebInfo QUILLOMAT_BUILD_TARGET=quillomat_stress \
    tools/build.sh -DQUILLOMAT_SANITIZER=thread -DQUILLOMAT_STRESS_ONLY=ON

tools/build.sh -DQUILLOMAT_TSAN_STRESS="$PWD/build-tsan/tests/quillomat_stress"

cd build
ctest --output-on-failure -j"$(nproc)"
