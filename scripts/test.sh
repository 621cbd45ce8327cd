#!/bin/sh
# Installs what is missing (the test tools too), builds everything and runs
# every test through ctest.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install_dependencies.sh --tests
cmake -S . -B build -DVELTORA_TESTS=ON
cmake --build build -j2
ctest --test-dir build --output-on-failure
# The writer's portable unit (Qt's file classes only, as on Windows), forced on
# Linux: only the core and the writer's tests are built for it.
cmake -S . -B build-portable -DVELTORA_PORTABLE_WRITER=ON
cmake --build build-portable -j2 --target test_batch_writer
ctest --test-dir build-portable --output-on-failure -R '^test_batch_writer$'
