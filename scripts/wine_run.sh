#!/usr/bin/env bash
# Runs a Windows program of a Windows tree under wine, headless, in a wine prefix of its own
# (WINEPREFIX, else build/wineprefix), made on first use:
#   scripts/wine_run.sh win32|win64 program.exe [arguments...]
# ctest runs every test of build/win32 and build/win64 through it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/wine_run.sh win32|win64 PROGRAM.exe [ARGUMENT...]
  runs a program of a Windows tree under wine, in the wine prefix WINEPREFIX (else build/wineprefix)"
# Only the first argument is the script's: the rest belong to the program.
. "$top/scripts/arguments.sh" "${1:-}"
case "${1:-}" in
  win32) loader=/usr/lib/wine/wine ;;
  win64) loader=/usr/lib/wine/wine64 ;;
  "") refuse "a tree and a program are needed" ;;
  *) refuse "unknown tree '$1'" ;;
esac
shift
[ $# -gt 0 ] || refuse "a program is needed"
export WINEPREFIX="${WINEPREFIX:-$top/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers, no window of any kind.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export DISPLAY=
# Where 32-bit programs run under the user-mode emulator, its guest address space is kept to
# 2 GiB and 128 MiB: wine's 32-bit start-up reserves the whole space it is given, which the
# emulator tracks page by page, and 4 GiB took a minute and a half of each start of a program
# (the prefix's own 32-bit set-up among them), this ten to fifteen seconds. The programs here
# use far less; where 32-bit code runs natively the variable is read by nothing.
export QEMU_RESERVED_VA="${QEMU_RESERVED_VA:-0x88000000}"
if [ ! -x "$loader" ]; then
  echo "wine_run: $loader is missing: run scripts/install.sh windows" >&2
  exit 2
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Tests start side by side: one of them makes the prefix, the others wait for it.
  flock "$WINEPREFIX.lock" bash -c '[ -f "$WINEPREFIX/system.reg" ] || { /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1; /usr/lib/wine/wineserver -w; }'
fi
exec "$loader" "$@"
