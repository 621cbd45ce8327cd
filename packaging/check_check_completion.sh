#!/bin/bash
# Runs the bash completion of veltora-check as bash would, word by word, and
# compares what it offers: every option that --help names and no other, the two
# formats after --format, files after --journal, and folders and XML files in
# the files' place.
# Usage: check_check_completion.sh COMPLETION_FILE VELTORA_CHECK
set -u
completion=$(realpath "$1")
check_tool=$(realpath "$2")
program=veltora-check
# shellcheck source=packaging/completion_harness.sh
source "$(dirname "$0")/completion_harness.sh"
mkdir uploads
touch a.xml b.xml notes.txt journal.sqlite

help_options=$("$check_tool" --help | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
[[ -n $help_options ]] || { echo "FAIL: $check_tool --help names no option"; exit 1; }

expect "every option of --help and no other" "$help_options" --
expect "the formats after --format" $'json\ntext' --format ""
expect "the formats after --format=" $'json' --format = j
expect "any file after --journal" $'a.xml\nb.xml\njournal.sqlite\nnotes.txt\nuploads' --journal ""
expect "folders and XML files to check" $'a.xml\nb.xml\nuploads' ""
expect "after an option's value too" $'uploads' --format json u

exit $((failures > 0))
