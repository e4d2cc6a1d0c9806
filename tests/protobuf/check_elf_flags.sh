#!/bin/sh
# Usage: check_elf_flags.sh <driver.so> <schemas.so>
# The driver and the schema library must never be unmapped (NODELETE), and the driver must
# record its dependency on the schema library, which nothing references by symbol.
set -u
driver=$1
schemas=$2
status=0
for lib in "$driver" "$schemas"; do
  if ! readelf -d "$lib" | grep -q 'FLAGS_1.*NODELETE'; then
    echo "missing NODELETE: $lib"
    status=1
  fi
done
if ! readelf -d "$driver" | grep -q "NEEDED.*\[$(basename "$schemas")\]"; then
  echo "the driver does not record $(basename "$schemas") as NEEDED"
  status=1
fi
exit $status
