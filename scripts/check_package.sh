#!/bin/sh
# Builds the .deb from build/ with CPack, installs it with apt (which brings in
# the Qt libraries it depends on), starts the installed program under a virtual
# X server and checks that it is still running after five seconds, then removes
# the package again. Needs root or sudo, and the build from scripts/test.sh.
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

(cd build && cpack -G DEB)
package="$(ls build/veltora_*.deb)"
dpkg-deb --info "$package"
$as_root apt-get install -y --no-install-recommends "./$package"
trap '$as_root apt-get remove -y veltora' EXIT

test -x /usr/bin/veltora
test -f /usr/share/applications/org.veltora.Veltora.desktop
xvfb-run -a sh -c 'veltora & program=$!; sleep 5; kill -0 "$program" && kill "$program"'
echo "the installed program started and kept running"
