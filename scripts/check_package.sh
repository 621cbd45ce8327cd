#!/bin/sh
# Builds the .deb from build/ with CPack and checks it with lintian (an error
# fails the check; warnings are listed), installs it with apt (which brings in
# the Qt libraries it depends on), checks what the package put on the machine,
# writes the sample batch with the installed veltora-batch, checks that the
# journal refuses writing it again, starts the installed program under a
# virtual X server and checks that it is still running after five seconds. The
# programs run with a home of their own, so the journal and settings of whoever
# runs the check are neither read nor changed. Then it removes the package
# again, unless a veltora was installed before it ran: that one is replaced by
# this build and stays installed. Needs root or sudo, and the build from
# scripts/test.sh.
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# The installed version of veltora, or nothing when none is installed.
installed_version() {
    dpkg-query -W -f='${db:Status-Status} ${Version}\n' veltora 2>/dev/null |
        sed -n 's/^installed //p'
}
installed_before="$(installed_version)"

(cd build && cpack -G DEB)
package="$(ls build/veltora_*.deb)"
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
dpkg-deb --field "$package" Recommends | grep -qw qttranslations5-l10n
dpkg-deb --field "$package" Recommends | grep -qw bash-completion
# The long description as written, not escaped for some other format.
if dpkg-deb --field "$package" Description | grep -q '&[a-z]*;'; then
    echo "the package's description carries escaped characters" >&2
    exit 1
fi
lintian --fail-on error "$package"
echo "lintian: no errors"

scratch="$(mktemp -d)"
leave() {
    rm -rf "$scratch"
    if [ -z "$installed_before" ]; then
        $as_root apt-get remove -y veltora
    else
        echo "veltora $installed_before was installed before this check; it stays" \
            "installed, now as $(installed_version)"
    fi
}
trap leave EXIT
# --reinstall and --allow-downgrades: an installed veltora of the same or a
# later version is replaced by this build, so that the checks see its files.
$as_root apt-get install -y --no-install-recommends --reinstall --allow-downgrades "./$package"

for program in veltora veltora-batch veltora-journal veltora-check; do
    test -x "/usr/bin/$program"
    file -L "/usr/bin/$program" | grep -q ', stripped'
    test -f "/usr/share/man/man1/$program.1.gz"
done
test -f /usr/share/applications/org.veltora.Veltora.desktop
test -f /usr/share/mime/packages/org.veltora.Veltora.xml
test -f /usr/share/bash-completion/completions/veltora-batch
test -f /usr/share/bash-completion/completions/veltora-check
test -f /usr/share/doc/veltora/copyright
test -f /usr/share/doc/veltora/changelog.gz
echo "the package's files are in place, the programs stripped"

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
    XDG_CONFIG_HOME="$scratch/home/config" XDG_CACHE_HOME="$scratch/home/cache"
mkdir -p "$HOME" "$scratch/out" "$scratch/again"
veltora-batch /usr/share/veltora/verification_batch.json --output "$scratch/out"
ls "$scratch"/out/*.xml >/dev/null
echo "the installed veltora-batch wrote the sample batch"

# Into another folder, so that only the journal can refuse it.
status=0
veltora-batch /usr/share/veltora/verification_batch.json --output "$scratch/again" \
    2>"$scratch/refusal" || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'уже записаны' "$scratch/refusal" ||
    ls "$scratch"/again/*.xml >/dev/null 2>&1; then
    echo "writing the sample batch again was not refused by the journal" \
        "(status $status):" >&2
    cat "$scratch/refusal" >&2
    exit 1
fi
veltora-journal list | sed 1d | grep -q .
echo "the journal refused the repeated batch and lists the first"

xvfb-run -a sh -c 'veltora & program=$!; sleep 5; kill -0 "$program" && kill "$program"'
echo "the installed program started and kept running"
