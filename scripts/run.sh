#!/usr/bin/env bash
# Installs what is missing, builds the driver and runs the demo host against it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
"$top/scripts/build.sh" release kvit_demo tessel_driver
exec "$top/scripts/netns.sh" "$top/build/release/tools/demo/kvit_demo" "$top/build/release/src/driver/libtessel_driver.so"
