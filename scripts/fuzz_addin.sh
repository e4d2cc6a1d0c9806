#!/usr/bin/env bash
# Builds the add-in fuzz target (build/fuzz) and runs it for a bounded time over the checked-in
# seed documents. Exits non-zero when the fuzzer finds a crash or a broken invariant.
#   scripts/fuzz_addin.sh [seconds (20)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/fuzz_addin.sh [seconds (20)]
  builds the add-in fuzz target and runs it"
. "$top/scripts/arguments.sh" "$@"
at_most 1 "$@"
seconds=${1:-20}
whole_seconds "$seconds"
out="$top/build/fuzz"
# TS_FUZZ_BUILT=1: the targets were built beforehand (the test command builds them all at once).
[ -n "${TS_FUZZ_BUILT:-}" ] || "$top/scripts/build.sh" fuzz addin_fuzz
work=$(mktemp -d /tmp/tessel-fuzz-addin.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/artifacts" "$work/home" "$work/config" "$work/corpus"
# New inputs go to a scratch corpus; the add-in's log goes to the scratch folder.
HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  "$out/tests/fuzz_addin/addin_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$work/corpus" "$top/tests/fuzz_addin/corpus"
