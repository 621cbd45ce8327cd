#!/bin/sh
# Builds the .deb from build/ with CPack and checks it with lintian (an error
# fails the check; warnings are listed), installs it with apt (which brings in
# the Qt libraries it depends on), checks what the package put on the machine,
# writes the sample batch with the installed veltora-batch, starts the installed
# program under a virtual X server and checks that it is still running after
# five seconds. Then it removes the package again, unless a veltora was
# installed before it ran: that one is replaced by this build and stays
# installed. Needs root or sudo, and the build from scripts/test.sh.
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

for program in veltora veltora-batch; do
    test -x "/usr/bin/$program"
    file -L "/usr/bin/$program" | grep -q ', stripped'
    test -f "/usr/share/man/man1/$program.1.gz"
done
test -f /usr/share/applications/org.veltora.Veltora.desktop
test -f /usr/share/bash-completion/completions/veltora-batch
test -f /usr/share/doc/veltora/copyright
test -f /usr/share/doc/veltora/changelog.gz
echo "the package's files are in place, the programs stripped"

veltora-batch /usr/share/veltora/verification_batch.json --output "$scratch"
ls "$scratch"/*.xml >/dev/null
echo "the installed veltora-batch wrote the sample batch"

xvfb-run -a sh -c 'veltora & program=$!; sleep 5; kill -0 "$program" && kill "$program"'
echo "the installed program started and kept running"
