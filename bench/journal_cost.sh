#!/bin/bash
# What the journal costs a batch: the same 500000-record batch written to stable
# storage by veltora-batch with --no-journal and with a fresh SQLite journal, in
# turn (pairs, so that a machine whose speed drifts moves both), each into a
# fresh empty directory. Prints each pair's wall seconds, CPU seconds and peak
# memory (GNU time) and the ratio of wall times, then the medians.
#
#   bench/journal_cost.sh [VELTORA_BATCH] [PAIRS] [WORK_DIRECTORY]
#
# VELTORA_BATCH defaults to build/src/batch_tool/veltora-batch, PAIRS to 5, the
# work directory to a new one under /tmp (it needs about 3 GB free; removed at
# the end). The batch is the sample template's, 500000 instruments, each with
# a sticker of its own (a sticker run: every sticker is claimed in the journal,
# as in a lab's batch), as many records per file as keep each file within the
# registry's limit.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
tool=$(realpath "${1:-$here/build/src/batch_tool/veltora-batch}")
pairs=${2:-5}
work=${3:-$(mktemp -d /tmp/journal_cost.XXXXXX)}
template=$here/examples/verification_batch.json
trap 'rm -rf "$work/out" "$work"/journal.sqlite*' EXIT

# Wall seconds, CPU seconds (user and system) and peak resident KiB of one run,
# from a fresh empty directory and a fresh journal.
run() {
    rm -rf "$work/out" "$work"/journal.sqlite*
    mkdir -p "$work/out"
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
        "$tool" "$template" -o "$work/out" --instruments 500000 --per-file auto \
            --sticker-run 20000000001 "$@" >/dev/null
    awk '{ printf "%.2f %.2f %d", $1, $2 + $3, $4 }' "$work/time"
}

run --no-journal >/dev/null # warm-up: the tool and its libraries in the cache
printf 'pair  no-journal (s, cpu s, KiB)  journal (s, cpu s, KiB)  ratio\n'
results=()
for ((pair = 1; pair <= pairs; ++pair)); do
    without=$(run --no-journal)
    with=$(run --journal "$work/journal.sqlite")
    ratio=$(echo "$with $without" | awk '{ printf "%.3f", $1 / $4 }')
    printf '%4d  %26s  %23s  %5s\n' "$pair" "$without" "$with" "$ratio"
    results+=("$without $with $ratio")
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { printf '%s\n' "${results[@]}" | awk -v c="$1" '{ print $c }' | median; }
printf 'median: no-journal %s s (cpu %s s, peak %s KiB), journal %s s (cpu %s s, peak %s KiB), ratio %s\n' \
    "$(column 1)" "$(column 2)" "$(column 3)" "$(column 4)" "$(column 5)" "$(column 6)" "$(column 7)"
