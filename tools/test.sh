#!/usr/bin/env bash
# Builds the plug-in, the headless host and the tests (not the benchmarks or the pictures tool)
# and runs all the tests: the unit tests, the headless-host checks on the built bundle, Ardour's
# scanner and a headless Ardour session, the LV2 plug-in in lilv's hosts and jalv, the
# standalone recorder on JACK, the fuzzers; the engine's tests and its stress test built alone,
# without any window code, with ThreadSanitizer (in build-engine/); the window's stress test
# built with ThreadSanitizer (in build-tsan/); and the unit tests and the fuzzer built with
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/). The sanitizer trees keep
# JUCE's assertions live, and an assertion that fires fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."

QUILLOMAT_BUILD_DIR=build-engine QUILLOMAT_BUILD_TYPE=RelWithDebInfo QUILLOMAT_BUILD_TARGET="quillomat_engine_tests quillomat_engine_stress" \
    tools/build.sh -DQUILLOMAT_ENGINE_ONLY=ON -DQUILLOMAT_SANITIZER=thread -DQUILLOMAT_ASSERTIONS=ON

QUILLOMAT_BUILD_DIR=build-tsan QUILLOMAT_BUILD_TYPE=RelWithDebInfo QUILLOMAT_BUILD_TARGET=quillomat_stress \
    tools/build.sh -DQUILLOMAT_SANITIZER=thread -DQUILLOMAT_STRESS_ONLY=ON -DQUILLOMAT_ASSERTIONS=ON

QUILLOMAT_BUILD_DIR=build-asan QUILLOMAT_BUILD_TYPE=RelWithDebInfo QUILLOMAT_BUILD_TARGET="quillomat_tests quillomat_fuzz" \
    tools/build.sh -DQUILLOMAT_SANITIZER=address,undefined -DQUILLOMAT_ASSERTIONS=ON

tools/build.sh -DQUILLOMAT_ENGINE_TESTS="$PWD/build-engine/tests" -DQUILLOMAT_TSAN_STRESS="$PWD/build-tsan/tests/quillomat_stress" \
    -DQUILLOMAT_SANITIZED_TESTS="$PWD/build-asan/tests"

cd build
ctest --output-on-failure -j"$(nproc)"
