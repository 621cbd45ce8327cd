#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for the
# given number of seconds (default 60), starting from its seeds in
# fuzz/corpus/<target>/. New coverage is kept in build-fuzz/corpus/<target>/; an
# input that breaks a property is saved in build-fuzz/findings/ and the script
# fails. Such an input belongs in fuzz/corpus/<target>/, where ctest replays it.
#     sh scripts/fuzz.sh [seconds per target]
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
# Every target that fuzz/CMakeLists.txt lists, so that a new one is never left out.
targets=$(sed -n 's/^set(fuzz_targets \(.*\))$/\1/p' fuzz/CMakeLists.txt)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELTORA_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++
for target in $targets; do
    cmake --build "$build" -j2 --target "fuzz_$target"
done

mkdir -p "$build/findings"
status=0
for target in $targets; do
    mkdir -p "$build/corpus/$target"
    echo "fuzz_$target: $seconds s"
    if ! ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/findings/${target}_" \
        "$build/corpus/$target" "fuzz/corpus/$target" > "$build/fuzz_$target.log" 2>&1; then
        status=1
        tail -n 40 "$build/fuzz_$target.log"
    fi
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/fuzz_$target.log" |
        sed "s/^/fuzz_$target /"
done
exit $status
