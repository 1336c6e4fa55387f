#!/usr/bin/env bash
# Installs the Debian package with apt, runs "ravelko /a" without a display from /usr/bin as an
# unprivileged user and as root, checks that the call-up ran and that the settings landed in each
# user's config folder (nothing beside the program, and a "ravelko.ini" standing there is not
# read), then purges the package. Run as root on a machine without
# a ravelko package of its own.
#   scripts/check-package-install.sh [DEB]   (default: build/package/ravelko_*.deb, else built anew)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=$(dpkg --print-architecture)
deb=${1:-$(ls build/package/ravelko_*_"$arch".deb 2>/dev/null | head -n 1 || true)}
if [ -z "$deb" ]; then
  bash scripts/build-deb.sh build-deb
  deb=$(ls build-deb/ravelko_*_"$arch".deb | head -n 1)
fi
deb=$(realpath "$deb")
user=nobody
group=$(id -gn "$user")

if dpkg-query -W -f='${Status}' ravelko 2>/dev/null | grep -q 'install ok installed'; then
  echo "check-package-install: a ravelko package is installed here already; it is left alone" >&2
  exit 1
fi

work=$(mktemp -d /tmp/ravelko-package-check.XXXXXX)
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -q "$@"; }
cleanup() {
  if dpkg-query -W -f='${Status}' ravelko 2>/dev/null | grep -q 'install ok installed'; then
    apt_get purge -y ravelko >/dev/null || true
  fi
  rm -f /usr/bin/ravelko.ini
  rm -rf "$work"
}
trap cleanup EXIT

echo "== installing $deb with apt"
apt_get install -y --no-install-recommends "$deb"
test -x /usr/bin/ravelko && test -x /usr/bin/ravelko-scan

# The user's home: a to-do list naming one file, an editor that records what it is given, and
# settings in the config folder naming both (DOS names on drive Z:, the host root).
home="$work/home"
mkdir -p "$home/log" "$home/send" "$home/.config/ravelko" "$work/run"
chmod 700 "$work/run"
dos() { printf 'Z:%s' "$1" | tr '/' '\\'; }
printf 'waiting' >"$home/send/a.txt"
printf '%s.TXT\0' "$(dos "$home/send/a")" >"$home/log/todolst2.dat"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/started.txt"\n' "$home" >"$home/record.sh"
chmod 755 "$home/record.sh"
printf '[Ravelko]\r\nBolvane=%s\r\nEditor=%s\r\nAutoExit=1\r\n' "$(dos "$home/log")" "$(dos "$home/record.sh")" \
  >"$home/.config/ravelko/ravelko.ini"
chown -R "$user:$group" "$work"
chmod 755 "$work"

as_user() {
  setpriv --reuid="$user" --regid="$group" --clear-groups \
    env -i HOME="$home" XDG_RUNTIME_DIR="$work/run" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}

echo "== ravelko /a as $user, without a display, a ravelko.ini of root's beside the program"
# As an older copy run once by root would have left it: it must not be read.
printf '#!/bin/sh\n: > "%s/planted-ran"\n' "$work" >"$work/planted.sh"
chmod 755 "$work/planted.sh"
printf '[Ravelko]\r\nBolvane=%s\r\nEditor=%s\r\n' "$(dos "$home/log")" "$(dos "$work/planted.sh")" >/usr/bin/ravelko.ini
status=0
as_user /usr/bin/ravelko /a || status=$?
rm -f /usr/bin/ravelko.ini
ini="$home/.config/ravelko/ravelko.ini"
fail() { echo "check-package-install: $*" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "ravelko /a exited $status"
grep -qx "$home/send/a.txt" "$home/started.txt" || fail "the editor was not started on the file"
for key in FormLeft FormTop Bolvane Editor IcedFile AutoExit FontSize; do
  grep -q "^$key=" "$ini" || fail "$key was not written to $ini"
done
[ "$(stat -c %U "$ini")" = "$user" ] || fail "$ini does not belong to $user"
sleep 0.3
[ ! -e "$work/planted-ran" ] || fail "the settings beside the program were read"
sed 's/^/   /' "$ini"

echo "== ravelko /a as root, without a display: root's settings in root's config folder"
root_home="$work/root-home"
mkdir -p "$root_home/.config/ravelko" "$work/run-root"
chmod 700 "$root_home" "$work/run-root"
printf '[Ravelko]\r\nBolvane=%s\r\nEditor=%s\r\n' "$(dos "$home/log")" "$(dos "$home/record.sh")" \
  >"$root_home/.config/ravelko/ravelko.ini"
: >"$home/started.txt"
status=0
# RAVELKO_LOCK_DIR keeps root's lock out of /root; everything else is as root would start it.
env -i HOME="$root_home" RAVELKO_LOCK_DIR="$work/run-root" PATH=/usr/bin:/bin LANG=C.UTF-8 /usr/bin/ravelko /a ||
  status=$?
[ "$status" -eq 0 ] || fail "ravelko /a as root exited $status"
for _ in $(seq 100); do grep -qx "$home/send/a.txt" "$home/started.txt" && break; sleep 0.1; done
grep -qx "$home/send/a.txt" "$home/started.txt" || fail "root's editor was not started on the file"
grep -q '^FontSize=' "$root_home/.config/ravelko/ravelko.ini" || fail "root's settings were not written"
[ ! -e /usr/bin/ravelko.ini ] || fail "root's run wrote settings beside the program"
[ -z "$(ls -A /usr/bin | grep -i '^\.\?ravelko\.ini')" ] || fail "root's run left a file beside the program"
echo "   nothing beside /usr/bin/ravelko; root's settings in $root_home/.config/ravelko"

echo "== a fresh user: no list, so an error and no settings anywhere"
rm -rf "$home/.config"
status=0
as_user /usr/bin/ravelko /a 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "ravelko /a without a list exited $status"
[ ! -e "$home/.config" ] || fail "a failed run made $home/.config"
echo "   $(cat "$work/err.txt")"

echo "== a first run: Bolvane in a winetricks prefix is found, its prefix kept and used again"
prefix="$home/.local/share/wineprefixes/bolvane"
mkdir -p "$prefix/drive_c/BOLVANE/LOG" "$prefix/drive_c/SEND" "$prefix/dosdevices" "$home/.config/ravelko"
ln -s ../drive_c "$prefix/dosdevices/c:"
printf 'waiting' >"$prefix/drive_c/SEND/B.TXT"
printf 'C:\\SEND\\B.TXT\0' >"$prefix/drive_c/BOLVANE/LOG/todolst2.dat"
printf '[Ravelko]\r\nEditor=%s\r\n' "$(dos "$home/record.sh")" >"$ini"
rm -f "$home/started.txt"
chown -R "$user:$group" "$work"
for run in first second; do
  status=0
  as_user /usr/bin/ravelko /a || status=$?
  [ "$status" -eq 0 ] || fail "the $run run exited $status"
done
[ "$(grep -cx "$prefix/drive_c/SEND/B.TXT" "$home/started.txt")" -eq 2 ] ||
  fail "the editor was not started on the file found in the prefix, once a run"
grep -q '^Bolvane=c:\\bolvane\\log' "$ini" || fail "the found log folder was not kept"
grep -q "^WinePrefix=$prefix" "$ini" || fail "the prefix was not kept"
sed 's/^/   /' "$ini"

echo "== purging"
apt_get purge -y ravelko
[ ! -e /usr/bin/ravelko ] || fail "/usr/bin/ravelko is still there after the purge"
echo "check-package-install: installed, run as $user and as root, settings in each one's config folder, purged"
