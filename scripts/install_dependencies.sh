#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests and the
# program need and is not installed yet. Run as root or as a user with sudo.
set -eu

# clang and libclang-rt-14-dev: the fuzz targets (libFuzzer); desktop-file-utils
# and appstream: the install checks; dpkg-dev and file: the package's library
# dependencies (CPack finds ELF files with file, their libraries with dpkg-shlibdeps);
# libquazip1-qt5-dev: reading Excel workbooks (zip archives) for number lists;
# qttranslations5-l10n: Qt's own texts in Russian (the translation test and the
# program); lintian: the package check; man-db: the manual pages' check;
# python3-jsonschema: checking templates against our JSON Schema of them;
# libqt5sql5-sqlite: the journal's default store, a SQLite file;
# libqt5sql5-psql: the journal shared by a lab's workstations on PostgreSQL;
# postgresql: a throwaway server the journal's tests start for their run;
# libssl-dev: SHA-256 of the written files (OpenSSL's libcrypto).
packages="cmake g++ make qtbase5-dev qtbase5-dev-tools xvfb xauth \
fonts-dejavu-core libxml2-utils clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file \
libquazip1-qt5-dev qttranslations5-l10n lintian man-db python3-jsonschema \
libqt5sql5-sqlite libqt5sql5-psql postgresql libssl-dev"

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
