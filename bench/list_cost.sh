#!/bin/bash
# What numbering a batch from a list costs against the counter: the same
# 500000-record batch written to stable storage by veltora-batch, numbered by
# the counter with a sticker run and from a list file with its stickers in a
# column, in pairs, each into a fresh empty directory, without the journal.
# Prints each pair's wall seconds, CPU seconds and peak memory (GNU time), the
# ratio of wall times, then the medians and how much more memory the list took.
#
#   bench/list_cost.sh LIST_FILE [VELTORA_BATCH] [PAIRS] [WORK_DIRECTORY]
#
# LIST_FILE is a .csv or .xlsx of 500000 rows with a header and the stickers in
# column 2: `bench_writer --list-files DIR` writes both. VELTORA_BATCH defaults
# to build/src/batch_tool/veltora-batch, PAIRS to 5, the work directory to a new
# one under /tmp (it needs about 1.6 GB free; the batch is removed at the end).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/paired_runs.sh"
list=$(realpath "$1")
tool=$(realpath "${2:-$here/build/src/batch_tool/veltora-batch}")
count=${3:-5}
work=${4:-$(mktemp -d /tmp/list_cost.XXXXXX)}
template=$here/examples/verification_batch.json
# A work directory of our own goes whole; one given is left as it was found.
if [ -n "${4:-}" ]; then
    trap 'rm -rf "$work/out" "$work/time"' EXIT
else
    trap 'rm -rf "$work"' EXIT
fi

run_a() {
    timed "$work/out" "$work/time" "$tool" "$template" -o "$work/out" --no-journal \
        --per-file auto --instruments 500000 --sticker-run 20000000000
}
run_b() {
    timed "$work/out" "$work/time" "$tool" "$template" -o "$work/out" --no-journal \
        --per-file auto --numbers "$list" --header --stickers-column 2
}

run_b >/dev/null # warm-up: the tool, its libraries and the list in the cache
printf 'list %s (%s bytes)\n' "$list" "$(stat -c %s "$list")"
pairs "$count" counter list
