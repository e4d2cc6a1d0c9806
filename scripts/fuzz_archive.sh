#!/usr/bin/env bash
# Builds the libFuzzer target over the test program's TLV reader and FN archive file readers
# (build/fuzz) and runs it for a bounded time over the checked-in seeds (the hand-written
# archive files among them); a crash makes it exit non-zero.
#   scripts/fuzz_archive.sh [seconds (20)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/fuzz_archive.sh [seconds (20)]
  builds the fuzz target over the test program's TLV reader and FN archive files and runs it"
. "$top/scripts/arguments.sh" "$@"
at_most 1 "$@"
seconds=${1:-20}
whole_seconds "$seconds"
out="$top/build/fuzz"
# TS_FUZZ_BUILT=1: the targets were built beforehand (the test command builds them all at once).
[ -n "${TS_FUZZ_BUILT:-}" ] || "$top/scripts/build.sh" fuzz archive_fuzz
work=$(mktemp -d /tmp/tessel-fuzz-archive.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/artifacts" "$work/corpus"
"$out/tests/fuzz_archive/archive_fuzz" -max_total_time="$seconds" -max_len=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$work/corpus" "$top/tests/fuzz_archive/corpus"
