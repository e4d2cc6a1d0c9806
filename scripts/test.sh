#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer trees and the release tree (the build that
# ships, -O2) and runs every test in each, isolated from the network; then short fuzz runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
"$top/scripts/format_check.sh"
for kind in asan tsan release; do
  echo "== build: $kind"
  "$top/scripts/build.sh" "$kind"
done
scratch=$(mktemp -d /tmp/tessel-tests.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config"
jobs=$(nproc)
status=0
for kind in asan tsan release; do
  echo "== tests: $kind"
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    TSAN_OPTIONS="suppressions=$top/scripts/tsan.supp" \
    "$top/scripts/netns.sh" ctest --test-dir "$top/build/$kind" --output-on-failure -j "$jobs" \
      $( [ "$kind" = tsan ] && echo "-L tsan" ) || status=1
done
# Short coverage-guided runs over the readers that take bytes from outside.
for fuzz in "$top"/scripts/fuzz*.sh; do
  echo "== fuzz: $(basename "$fuzz")"
  "$fuzz" || status=1
done
exit $status
