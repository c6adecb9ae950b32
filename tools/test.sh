#!/usr/bin/env bash
# Builds everything and runs all the tests: the unit tests, the headless-host checks on the
# built bundle, Ardour's scanner, and the stress test built a second time with
# ThreadSanitizer (in build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLOMAT_SANITIZER=thread -DQUILLOMAT_STRESS_ONLY=ON
cmake --build build-tsan -j"$(nproc)" --target quillomat_stress

tools/build.sh -DQUILLOMAT_TSAN_STRESS="$PWD/build-tsan/tests/quillomat_stress"

cd build
ctest --output-on-failure -j"$(nproc)"
