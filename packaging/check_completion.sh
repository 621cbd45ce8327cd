#!/bin/bash
# Runs the bash completion of veltora-batch as bash would, word by word, and
# compares what it offers: every option that --help names and no other, the
# value of each option, and the template's files.
# Usage: check_completion.sh COMPLETION_FILE VELTORA_BATCH
set -u
completion=$(realpath "$1")
batch_tool=$(realpath "$2")
program=veltora-batch
# shellcheck source=packaging/completion_harness.sh
source "$(dirname "$0")/completion_harness.sh"
mkdir "out dir" templates
touch batch.json "other batch.json" notes.txt

help_options=$("$batch_tool" --help | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
[[ -n $help_options ]] || { echo "FAIL: $batch_tool --help names no option"; exit 1; }

expect "every option of --help and no other" "$help_options" --
expect "options by their start" "--per-file" --pe
expect "both --no- options by their start" $'--no-header\n--no-journal' --no-
expect "the summary for scripts by its start" "--summary-json" --su
expect "directories only after --output" $'out dir\ntemplates' batch.json --output ""
expect "directories only after -o, by their start" "out dir" -o o
expect "directories after --output=" $'out dir\ntemplates' --output = ""
expect "auto after --per-file" "auto" --per-file ""
expect "auto after -p=, by its start" "auto" -p = a
expect "nothing after --instruments" "" --instruments ""
expect "nothing after --counter" "" --counter ""
expect "files after --journal, by their start" $'notes.txt' --journal n
expect "templates and directories as the argument" \
    $'batch.json\nother batch.json\nout dir\ntemplates' --replace ""
expect "templates by their start" $'batch.json' b

exit $((failures > 0))
