#!/usr/bin/env bash
# The Debian package made by cpack from build/: it installs with dpkg on this machine (as root),
# runs, and `dpkg --purge` leaves none of its files behind. Usage: scripts/check_install.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELA_BUILD_DIR:-build}
fail() {
  echo "check_install: $*" >&2
  exit 1
}

if dpkg-query -W -f='${Status}' vela 2>/dev/null | grep -q "install ok installed"; then
  fail "a vela package is already installed on this machine: remove it first (dpkg --purge vela)"
fi
rm -f "$build_dir"/vela_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$build_dir"/vela_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Depends
files=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\.||' | grep -v '/$')

dpkg -i "$deb" >/dev/null || fail "dpkg -i $deb failed"
trap 'dpkg --purge vela >/dev/null 2>&1 || true' EXIT
/usr/bin/vela --version | grep -q "^VELA " || fail "the installed vela --version"
/usr/bin/vela --help >/dev/null || fail "the installed vela --help"
[[ -e /usr/share/vela/VELA.HLP && -e /usr/share/man/man1/vela.1 ]] ||
  fail "the help file or the manual page is not installed"
dpkg --purge vela >/dev/null || fail "dpkg --purge vela failed"
trap - EXIT
left=0
for f in $files; do
  if [[ -e "$f" ]]; then
    echo "left behind: $f"
    left=1
  fi
done
[[ -d /usr/share/vela ]] && { echo "left behind: /usr/share/vela"; left=1; }
((left == 0)) || fail "dpkg --purge left files of the package"
echo "check_install: the package installs, runs and purges cleanly"
