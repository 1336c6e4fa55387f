#!/usr/bin/env bash
# Installs Debian packages where any is missing:
#   scripts/install-deps.sh                  every package the build, the tests and the program need
#   scripts/install-deps.sh --build-depends  what building the Debian package needs: build-essential
#                                            and the Build-Depends of debian/control
#   scripts/install-deps.sh PACKAGE...       those packages only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config jq
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libqt6svg6 qt6-translations-l10n
  fonts-ipafont-gothic
  xvfb xauth time
  wine wine64 xdotool gcc-mingw-w64-x86-64 locales
  mousepad gedit pluma vim emacs-nox
  libxcb1-dev libwayland-dev openbox weston qt6-wayland
  dbus-daemon fcitx5 fcitx5-mozc fcitx5-frontend-qt6
  clang clang-format
  debhelper librsvg2-bin lintian desktop-file-utils appstream
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
updated=0

# Installs those of the given packages that are missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  update_once
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

update_once() {
  if [ "$updated" -eq 0 ]; then
    "${sudo[@]}" apt-get update -q
    updated=1
  fi
}

if [ "${1:-}" = "--build-depends" ]; then
  # build-essential brings dpkg-dev, whose dpkg-checkbuilddeps says whether any is missing; apt reads
  # the Build-Depends from the tree's debian/control itself (debhelper-compat is a virtual package).
  install_missing build-essential
  if ! dpkg-checkbuilddeps "$root/debian/control" >/dev/null 2>&1; then
    echo "Installing the Build-Depends of debian/control" >&2
    update_once
    "${sudo[@]}" apt-get build-dep -y -q --no-install-recommends "$root/"
  fi
  exit 0
fi
if [ $# -gt 0 ]; then
  install_missing "$@"
  exit 0
fi

install_missing "${packages[@]}"
# The sanitizer and fuzzer runtimes of the clang just installed, whichever version the system has.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
if [ -z "$clang_major" ]; then
  echo "install-deps: cannot read the version of clang" >&2
  exit 1
fi
install_missing "libclang-rt-$clang_major-dev"
