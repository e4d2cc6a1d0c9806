#!/usr/bin/env bash
# Builds the libFuzzer target over the register byte readers and the marking-code parsers
# (build/fuzz) and runs it briefly over the seed corpus; a crash makes it exit non-zero.
#   scripts/fuzz.sh [seconds]      (default 30)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/fuzz.sh [seconds (30)]
  builds the fuzz target over the register byte readers and marking codes and runs it"
. "$top/scripts/arguments.sh" "$@"
at_most 1 "$@"
seconds=${1:-30}
whole_seconds "$seconds"
out="$top/build/fuzz"
# TS_FUZZ_BUILT=1: the targets were built beforehand (the test command builds them all at once).
[ -n "${TS_FUZZ_BUILT:-}" ] || "$top/scripts/build.sh" fuzz codec_fuzz

# New inputs go to a scratch corpus; the checked-in seeds stay as they are.
work=$(mktemp -d /tmp/tessel-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$out/tests/fuzz/codec_fuzz" -max_total_time="$seconds" -max_len=512 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$work" "$top/tests/fuzz/corpus"
