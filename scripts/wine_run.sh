#!/usr/bin/env bash
# Runs a Windows program of a Windows tree under wine, headless, in a wine prefix of its own
# (WINEPREFIX, else build/wineprefix), made on first use:
#   scripts/wine_run.sh win32|win64 program.exe [arguments...]
# ctest runs every test of build/win32 and build/win64 through it.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  win32) loader=/usr/lib/wine/wine ;;
  win64) loader=/usr/lib/wine/wine64 ;;
  *) echo "wine_run: unknown tree '${1:-}'" >&2; sed -n '4p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
shift
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$top/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers, no window of any kind.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export DISPLAY=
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
