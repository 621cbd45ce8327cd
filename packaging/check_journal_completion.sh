#!/bin/bash
# Runs the bash completion of veltora-journal as bash would, word by word, and
# compares what it offers: every option that --help names and no other, the
# commands in the command's place only, and files after --journal.
# Usage: check_journal_completion.sh COMPLETION_FILE VELTORA_JOURNAL
set -u
completion=$(realpath "$1")
journal_tool=$(realpath "$2")
program=veltora-journal
# shellcheck source=packaging/completion_harness.sh
source "$(dirname "$0")/completion_harness.sh"
touch journal.sqlite other.sqlite

help_options=$("$journal_tool" --help | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
[[ -n $help_options ]] || { echo "FAIL: $journal_tool --help names no option"; exit 1; }

expect "every option of --help and no other" "$help_options" --
expect "the commands first" $'export\nfind\nlist\nmark\nshow\nverify' ""
expect "commands by their start" $'mark' m
expect "commands after --journal and its file" $'list' --journal journal.sqlite l
expect "files after --journal" $'journal.sqlite\nother.sqlite' --journal ""
expect "files after --journal=" $'journal.sqlite' --journal = j
expect "nothing after the command" "" show ""
expect "nothing after --not-uploaded" "" mark 3 --not-uploaded ""

exit $((failures > 0))
