#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when any is missing.
set -euo pipefail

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
  if [ "$updated" -eq 0 ]; then
    "${sudo[@]}" apt-get update -q
    updated=1
  fi
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
# The sanitizer and fuzzer runtimes of the clang just installed, whichever version the system has.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
if [ -z "$clang_major" ]; then
  echo "install-deps: cannot read the version of clang" >&2
  exit 1
fi
install_missing "libclang-rt-$clang_major-dev"
