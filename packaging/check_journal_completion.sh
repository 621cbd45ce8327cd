#!/bin/bash
# Runs the bash completion of veltora-journal as bash would, word by word, and
# compares what it offers: every option that --help names and no other, the
# commands in the command's place only, and files after --journal.
# Usage: check_journal_completion.sh COMPLETION_FILE VELTORA_JOURNAL
set -u
completion=$(realpath "$1")
journal_tool=$(realpath "$2")
failures=0

# shellcheck source=/dev/null
source "$completion" || exit 1

offers() {
    COMP_WORDS=(veltora-journal "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _veltora_journal
    if ((${#COMPREPLY[@]} > 0)); then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort; fi
}

expect() { # name, expected lines, words...
    local name=$1 expected=$2
    shift 2
    local got
    got=$(offers "$@")
    if [[ $got != "$expected" ]]; then
        printf 'FAIL %s\n  expected: %s\n  offered:  %s\n' "$name" "${expected//$'\n'/ | }" "${got//$'\n'/ | }"
        failures=$((failures + 1))
    else
        printf 'ok   %s\n' "$name"
    fi
}

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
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
