#!/usr/bin/env bash
# Builds the Debian package from this tree with dpkg-buildpackage: scripts/build-deb.sh [OUTDIR]
# leaves ravelko_VERSION_ARCH.deb (and its -dbgsym companion) in OUTDIR (default: build-deb/).
# The tree is copied first, without build folders, so the build never sees or touches them. Installs
# the package's build dependencies (debian/control) first, where any is missing, and nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build-depends
out=$(realpath -m "${1:-build-deb}")
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ravelko-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/ravelko"
tar --exclude-vcs --exclude='./build*' --exclude=./out --exclude=./.cache -cf - . | tar -xf - -C "$work/ravelko"

(cd "$work/ravelko" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b)

mkdir -p "$out"
rm -f "$out"/ravelko_*.deb "$out"/ravelko-dbgsym_*.deb
cp "$work"/ravelko_*.deb "$work"/ravelko-dbgsym_*.deb "$out"/
ls -l "$out"/*.deb
