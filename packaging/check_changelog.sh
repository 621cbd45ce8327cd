#!/bin/sh
# The Debian changelog parses, and its latest entry is this version's: its
# version, its day and the package's maintainer. A new version needs an entry.
# Usage: check_changelog.sh CHANGELOG VERSION YYYY-MM-DD MAINTAINER
set -u
changelog=$1 version=$2 day=$3 maintainer=$4
failures=0

compare() { # what, expected, found
    if [ "$2" = "$3" ]; then
        printf 'ok   %s: %s\n' "$1" "$3"
    else
        printf 'FAIL %s: %s expected, the changelog has %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

field() { dpkg-parsechangelog -l "$changelog" --show-field "$1"; }
found_version=$(field Version) || exit 1
compare "version" "$version" "$found_version"
compare "day" "$day" "$(date -u -d "$(field Date)" +%F)"
compare "maintainer" "$maintainer" "$(field Maintainer)"
[ "$failures" -eq 0 ]
