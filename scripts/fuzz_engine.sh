#!/usr/bin/env bash
# Builds the libFuzzer target over JSON task texts in the clang fuzz tree (build/fuzz, only that
# target and what it needs) and runs it for a bounded time over the checked-in seeds.
# Exits non-zero when the fuzzer finds a crash, a leak or a broken invariant.
#   scripts/fuzz_engine.sh [seconds (20)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/fuzz_engine.sh [seconds (20)]
  builds the fuzz target over JSON task texts and runs it"
. "$top/scripts/arguments.sh" "$@"
at_most 1 "$@"
seconds=${1:-20}
whole_seconds "$seconds"
out="$top/build/fuzz"
# TS_FUZZ_BUILT=1: the targets were built beforehand (the test command builds them all at once).
[ -n "${TS_FUZZ_BUILT:-}" ] || "$top/scripts/build.sh" fuzz engine_fuzz
# New inputs go to a scratch corpus; the checked-in seeds are only read.
work=$(mktemp -d /tmp/tessel-fuzz-engine.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/artifacts"
"$out/tests/fuzz_engine/engine_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$work" "$top/tests/fuzz_engine/corpus"
