#!/bin/sh
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ and runs it through ctest; any report fails the run.
set -eu
cd "$(dirname "$0")/.."
build=build-sanitize
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELTORA_SANITIZE=ON
cmake --build "$build" -j2
# The sanitizers' options are set per test in tests/CMakeLists.txt.
ctest --test-dir "$build" --output-on-failure
