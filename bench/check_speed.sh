#!/bin/bash
# veltora-check against xmllint on the same application files: 100 files of
# about 5 MB written by veltora-batch (the sample template, a sticker run, as
# many records per file as keep each file within the registry's limit), then
# in turn (pairs, so that a machine whose speed drifts moves both)
#   veltora-check FOLDER                                   (every core)
#   xmllint --noout --stream --schema registry_import.xsd FILES
# Prints each pair's wall seconds and peak memory (GNU time) and the ratio of
# throughputs, then the medians. Then the checker's peak memory on one file of
# 5 MB and one of about 15 MB, to show that it does not grow with a file's size.
#
#   bench/check_speed.sh [BUILD_DIRECTORY] [PAIRS] [WORK_DIRECTORY]
#
# BUILD_DIRECTORY defaults to build, PAIRS to 5, the work directory to a new
# one under /tmp (it needs about 1 GB free; removed at the end).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
pairs=${2:-5}
work=${3:-$(mktemp -d /tmp/check_speed.XXXXXX)}
checker=$build/src/check_tool/veltora-check
batch=$build/src/batch_tool/veltora-batch
schema=$here/schema/registry_import.xsd
template=$here/examples/verification_batch.json
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config

"$batch" "$template" -o "$work/files" --instruments 160000 --per-file auto \
    --sticker-run 10000000001 --no-journal >/dev/null
files=("$work"/files/*.xml)
bytes=$(cat "${files[@]}" | wc -c)
echo "files: ${#files[@]}, bytes: $bytes"
# Both must call every file valid, or the race is not the same work.
echo "veltora-check: $("$checker" "$work/files" | tail -1)"
echo "xmllint: $(xmllint --noout --stream --schema "$schema" "${files[@]}" 2>&1 | grep -c ' validates$') files validate"

# Wall seconds and peak resident KiB of one command; its exit status is kept in
# $work/status (the checker's 0 and xmllint's 0 both mean every file validated).
timed() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
    tail -1 "$work/time"
}

walls_check=() walls_lint=() ratios=()
for ((pair = 1; pair <= pairs; pair++)); do
    read -r check_wall check_kb < <(timed "$checker" "$work/files")
    read -r lint_wall lint_kb < <(timed xmllint --noout --stream --schema "$schema" "${files[@]}")
    ratio=$(echo "scale=3; $lint_wall / $check_wall" | bc)
    printf 'pair %d: veltora-check %ss %s KiB, xmllint --stream %ss %s KiB, throughput ratio %s\n' \
        "$pair" "$check_wall" "$check_kb" "$lint_wall" "$lint_kb" "$ratio"
    walls_check+=("$check_wall") walls_lint+=("$lint_wall") ratios+=("$ratio")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "–" hi }'; }
echo "median: veltora-check $(median "${walls_check[@]}")s ($(spread "${walls_check[@]}")), xmllint $(median "${walls_lint[@]}")s ($(spread "${walls_lint[@]}")), ratio $(median "${ratios[@]}") ($(spread "${ratios[@]}"))"

# One file of 5 MB against one of about 15 MB (written past the registry's limit).
"$batch" "$template" -o "$work/large" --instruments 5000 --per-file 5000 \
    --ignore-registry-rules --sticker-run 20000000001 --no-journal >/dev/null
large=("$work"/large/*.xml)
read -r _ small_kb < <(timed "$checker" "${files[0]}")
read -r _ large_kb < <(timed "$checker" "${large[0]}")
echo "peak memory: one file of $(wc -c <"${files[0]}") bytes ${small_kb} KiB, one of $(wc -c <"${large[0]}") bytes ${large_kb} KiB"
