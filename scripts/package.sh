#!/bin/sh
# Builds the Debian package, build-deb/varmotis_1.4-1_amd64.deb, from the working tree with
# dpkg-buildpackage (debian/), installing the build dependencies that are missing first
# (through sudo when not root). The tree is copied to build-deb/ and built there, so that
# dpkg-buildpackage's files, and the package it writes next to the tree it builds, stay in
# build-deb/.
#   sh scripts/package.sh
set -eu

cd "$(dirname "$0")/.."
. scripts/packages.sh
# The packaging tools, what every package build needs (build-essential) and what the
# Build-Depends of debian/control names, read from the file itself so that all of it is known
# before anything is installed: versions, architectures, qualifiers and profiles left out, the
# first of alternatives, and debhelper for debhelper-compat.
# shellcheck disable=SC2046  # one word per package
install_missing dpkg-dev debhelper build-essential $(awk '
  /^[^ \t#]/ { field = tolower($0); sub(/:.*/, "", field) }
  field == "build-depends" { sub(/^[Bb]uild-[Dd]epends:/, ""); print }' debian/control |
  tr ',' '\n' | sed 's/|.*//; s/([^)]*)//g; s/\[[^]]*\]//g; s/<[^>]*>//g; s/:[a-z]*//' |
  sed 's/^ *debhelper-compat *$/debhelper/' |
  tr -s ' \t' '\n\n' | grep -v '^$')

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
rm -rf build-deb
mkdir -p build-deb/src
# Everything but the build trees and git's own files.
for f in * .[!.]*; do
  case "$f" in build* | .git | .cache) continue ;; esac
  cp -R "$f" build-deb/src/
done
(cd build-deb/src && dpkg-buildpackage -b -us -uc)
deb="build-deb/varmotis_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "dpkg-buildpackage made no $deb" >&2; exit 1; }
echo "built $deb"
