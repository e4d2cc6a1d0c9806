#!/usr/bin/env bash
# Builds the frame-reader fuzz target (build/fuzz) and runs it for a bounded time over the
# checked-in seed corpus. Exits non-zero when the fuzzer finds a crash or a broken invariant.
#   scripts/fuzz_link.sh [output folder (build/fuzz_link)] [seconds (20)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/fuzz_link.sh [output folder (build/fuzz_link)] [seconds (20)]
  builds the frame-reader fuzz target and runs it; new inputs and crashes go to the output folder"
. "$top/scripts/arguments.sh" "$@"
at_most 2 "$@"
case "${1:-}" in -*) refuse "unknown argument '$1'" ;; esac
out=${1:-$top/build/fuzz_link}
seconds=${2:-20}
whole_seconds "$seconds"
# TS_FUZZ_BUILT=1: the targets were built beforehand (the test command builds them all at once).
[ -n "${TS_FUZZ_BUILT:-}" ] || "$top/scripts/build.sh" fuzz frame_reader_fuzz
mkdir -p "$out/corpus" "$out/artifacts"
# New inputs go to the output folder's corpus; the checked-in seeds are only read.
"$top/build/fuzz/tests/fuzz_link/frame_reader_fuzz" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$top/tests/fuzz_link/corpus"
