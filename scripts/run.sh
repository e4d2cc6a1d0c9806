#!/usr/bin/env bash
# Installs what is missing, builds the driver and the register emulator, and runs the demo host:
# it opens the emulated register over loopback, runs a driver script on it, shows what the open
# read, and closes it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/run.sh
  installs what is missing, builds the release tree's driver, register emulator and demo host,
  and runs the demo on the emulated register (isolated from the network)"
. "$top/scripts/arguments.sh" "$@"
at_most 0 "$@"
"$top/scripts/install.sh"
"$top/scripts/build.sh" release kvit_demo tessel_driver kkt_emulator
exec "$top/scripts/netns.sh" "$top/build/release/tools/demo/kvit_demo" \
  "$top/build/release/src/driver/libtessel_driver.so" "$top/build/release/tools/kkt_emulator/kkt_emulator"
