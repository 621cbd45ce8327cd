#!/bin/sh
# Installs what is missing, builds everything and runs every test through ctest.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install_dependencies.sh
cmake -S . -B build
cmake --build build -j2
ctest --test-dir build --output-on-failure
