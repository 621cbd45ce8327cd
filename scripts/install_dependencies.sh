#!/bin/sh
# Installs, from Debian's packages, what building and running the program need
# and is not installed yet; with --tests, also what the tests and CI's checks
# need. Run as root or as a user with sudo.
#
#   sh scripts/install_dependencies.sh [--tests]
set -eu

# Building and running: the compiler and Qt; libquazip1-qt5-dev: reading Excel
# workbooks (zip archives) for number lists; libssl-dev: SHA-256 of the written
# files (OpenSSL's libcrypto); libqt5sql5-sqlite: the journal's default store, a
# SQLite file, with libsqlite3-dev for the batch's records written through SQLite's
# own interface; libqt5sql5-psql: the journal shared by a lab's workstations on
# PostgreSQL; libxml2-dev: veltora-check's reader and XML Schema validation of
# application files; qttranslations5-l10n: Qt's own texts in Russian; xvfb, xauth and
# fonts-dejavu-core: starting the program where there is no display.
packages="cmake g++ make qtbase5-dev qtbase5-dev-tools libquazip1-qt5-dev libssl-dev libxml2-dev \
libsqlite3-dev libqt5sql5-sqlite libqt5sql5-psql qttranslations5-l10n xvfb xauth fonts-dejavu-core"

# The tests: libxml2-utils: xmllint checks the written files against the
# registry's schema; python3-jsonschema: templates against our JSON Schema of
# them; postgresql: a throwaway server the journal's tests start for their run;
# desktop-file-utils, appstream and man-db: the install checks; dpkg-dev and
# file: the changelog check and the package's library dependencies (CPack finds
# ELF files with file, their libraries with dpkg-shlibdeps); lintian: the
# package check; clang and libclang-rt-14-dev: the fuzz targets (libFuzzer).
test_packages="libxml2-utils python3-jsonschema postgresql desktop-file-utils appstream \
man-db dpkg-dev file lintian clang libclang-rt-14-dev"

case "${1:-}" in
    "") ;;
    --tests) packages="$packages $test_packages" ;;
    *) echo "usage: sh scripts/install_dependencies.sh [--tests]" >&2; exit 64 ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update
# shellcheck disable=SC2086
$as_root apt-get install -y --no-install-recommends $missing
