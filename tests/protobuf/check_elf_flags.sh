#!/bin/sh
# Usage: check_elf_flags.sh <driver.so> <schemas.so> [program...]
# The driver and the schema library must never be unmapped (NODELETE), and the driver and each
# program named must record their dependency on the schema library, which nothing references
# by symbol.
set -u
driver=$1
schemas=$2
shift 2
status=0
for lib in "$driver" "$schemas"; do
  if ! readelf -d "$lib" | grep -q 'FLAGS_1.*NODELETE'; then
    echo "missing NODELETE: $lib"
    status=1
  fi
done
for user in "$driver" "$@"; do
  if ! readelf -d "$user" | grep -q "NEEDED.*\[$(basename "$schemas")\]"; then
    echo "$(basename "$user") does not record $(basename "$schemas") as NEEDED"
    status=1
  fi
done
exit $status
