#!/usr/bin/env bash
# Builds the libFuzzer targets over the register's answers, the FN servers' container headers,
# the settings text and picture files (build/fuzz, only those targets and what they need) and
# runs each for a bounded time over its checked-in seeds. Exits non-zero when a fuzzer finds a
# crash, a leak or a broken invariant.
#   scripts/fuzz_readers.sh [seconds per target (10)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/fuzz_readers.sh [seconds per target (10)]
  builds the fuzz targets over register answers, container headers and settings texts and runs each"
. "$top/scripts/arguments.sh" "$@"
at_most 1 "$@"
seconds=${1:-10}
whole_seconds "$seconds"
out="$top/build/fuzz"
targets=(answers_fuzz container_fuzz settings_fuzz picture_fuzz)
# TS_FUZZ_BUILT=1: the targets were built beforehand (the test command builds them all at once).
[ -n "${TS_FUZZ_BUILT:-}" ] || "$top/scripts/build.sh" fuzz "${targets[@]}"
mkdir -p "$out/artifacts"
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the checked-in seeds are only read.
  work=$(mktemp -d /tmp/tessel-fuzz-readers.XXXXXX)
  status=0
  "$out/tests/fuzz_readers/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$work" "$top/tests/fuzz_readers/corpus/${target%_fuzz}" || status=$?
  rm -rf "$work"
  [ "$status" -eq 0 ] || exit "$status"
done
