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
# A work directory of our own goes whole; one given is left as it was found.
if [ -n "${3:-}" ]; then
    trap 'rm -rf "$work/out" "$work"/journal.sqlite* "$work/time"' EXIT
else
    trap 'rm -rf "$work"' EXIT
fi

. "$here/bench/paired_runs.sh"

# One run from a fresh empty directory and a fresh journal.
run() {
    rm -f "$work"/journal.sqlite*
    timed "$work/out" "$work/time" "$tool" "$template" -o "$work/out" --instruments 500000 \
        --per-file auto --sticker-run 20000000001 "$@"
}
run_a() { run --no-journal; }
run_b() { run --journal "$work/journal.sqlite"; }

run_a >/dev/null # warm-up: the tool and its libraries in the cache
pairs "$pairs" no-journal journal
