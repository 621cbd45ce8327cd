#!/bin/sh
# Formats each built manual page the way lintian does and fails on any warning
# of man or groff; then checks that the page of the tool given first (its name's
# page among them) describes every option its --help names.
# Usage: check_manual_pages.sh TOOL PAGE.1.gz...
set -u
batch_tool=$1
shift
failures=0

for page in "$@"; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        printf 'FAIL %s: man reports\n%s\n' "$page" "$warnings"
        failures=$((failures + 1))
    else
        printf 'ok   %s formats without warnings\n' "$page"
    fi
done

batch_page=""
for page in "$@"; do
    case $(basename "$page") in "$(basename "$batch_tool").1.gz") batch_page=$page ;; esac
done
if [ -z "$batch_page" ]; then
    echo "FAIL: no page $(basename "$batch_tool").1.gz among $*"
    exit 1
fi
options=$("$batch_tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
if [ -z "$options" ]; then
    echo "FAIL: $batch_tool --help names no option"
    exit 1
fi
# The words of the tag lines, the line after each .TP, one per line.
tag_words=$(gzip -dc "$batch_page" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    tr ' \t' '\n\n')
for option in $options; do
    # In the page's source a minus sign is written \-.
    escaped=$(printf '%s' "$option" | sed 's/-/\\-/g')
    if printf '%s\n' "$tag_words" | grep -qxF -- "$escaped"; then
        printf 'ok   %s is described\n' "$option"
    else
        printf 'FAIL %s: %s has no .TP block (its tag written %s)\n' \
            "$batch_page" "$option" "$escaped"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
