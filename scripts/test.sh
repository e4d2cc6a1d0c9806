#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer trees, the release tree (the build that ships,
# -O2) and the fuzz targets, and runs every test in each tree, isolated from the network; then
# short fuzz runs side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/test.sh
  installs what is missing, builds every tree and runs every test in each, isolated from the
  network, then short fuzz runs"
. "$top/scripts/arguments.sh" "$@"
at_most 0 "$@"
"$top/scripts/install.sh"
"$top/scripts/format_check.sh"
"$top/scripts/folder_layers.py" src/driver src/addin src/driver_test tools/kkt_emulator
for kind in asan tsan release; do
  echo "== build: $kind"
  "$top/scripts/build.sh" "$kind"
done
echo "== build: fuzz"
"$top/scripts/build.sh" fuzz fuzz_targets
scratch=$(mktemp -d /tmp/tessel-tests.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config"
# Many suites spend most of their time waiting on a register or a server: twice as many as
# there are cores keep the processor busy.
jobs=$(( $(nproc) * 2 ))
status=0
for kind in asan tsan release; do
  echo "== tests: $kind"
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    TSAN_OPTIONS="suppressions=$top/scripts/tsan.supp" \
    "$top/scripts/netns.sh" ctest --test-dir "$top/build/$kind" --output-on-failure -j "$jobs" \
      $( [ "$kind" = tsan ] && echo "-L tsan" ) || status=1
done
# Short coverage-guided runs over the readers that take bytes from outside, side by side; each
# one's output is shown when it ends.
echo "== fuzz"
pids=()
for fuzz in "$top"/scripts/fuzz*.sh; do
  TS_FUZZ_BUILT=1 "$fuzz" >"$scratch/$(basename "$fuzz").log" 2>&1 &
  pids+=("$!:$(basename "$fuzz")")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then
    echo "== fuzz: $name passed"
    tail -n 12 "$scratch/$name.log"
  else
    echo "== fuzz: $name FAILED"
    cat "$scratch/$name.log"
    status=1
  fi
done
"$top/scripts/readme_commands.py" || status=1
exit $status
