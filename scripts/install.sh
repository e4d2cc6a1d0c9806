#!/usr/bin/env bash
# Installs the Debian 12 packages listed in scripts/packages.txt that are not installed yet, and
# with `windows` those of the Windows trees too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: scripts/install.sh [windows]
  installs the Debian 12 packages of scripts/packages.txt that are missing (with sudo when not
  root); windows: those of scripts/packages-windows.txt as well, with the 32-bit wine"
. "$here/arguments.sh" "$@"
at_most 1 "$@"
lists=("$here/packages.txt")
case "${1:-}" in
  "") ;;
  windows) lists+=("$here/packages-windows.txt") ;;
  *) refuse "unknown argument '$1'" ;;
esac
mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | sed 's/\s.*//' | grep -v '^$')
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ "${1:-}" = windows ]; then
  # The 32-bit wine runs the 32-bit Windows programs; a machine that runs no 32-bit code runs
  # them under the user-mode emulator.
  wanted+=("wine32:i386")
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  if ! "$here/runs_32bit_code.py" --natively >/dev/null; then wanted+=("qemu-user-static"); fi
fi
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install: all ${#wanted[@]} packages present"
  exit 0
fi
echo "install: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends --no-upgrade "${missing[@]}"
