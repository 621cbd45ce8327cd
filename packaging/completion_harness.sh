# Sourced by the completion checks: runs a program's bash completion as bash
# would, word by word. The caller sets `program` (the command's name) and
# `completion` (its completion file) before sourcing, then calls `expect` and
# ends with `exit $((failures > 0))`.
failures=0

# shellcheck source=/dev/null
source "$completion" || exit 1

# What completing the last of the given words offers, one per line, sorted.
offers() {
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    "_${program//-/_}"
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
