#!/usr/bin/env bash
# Builds the frame-reader fuzz target with clang's libFuzzer and runs it for a bounded time over
# the checked-in seed corpus. Exits non-zero when the fuzzer finds a crash or a broken invariant.
#   scripts/fuzz_link.sh [output folder (build/fuzz_link)] [seconds (20)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/fuzz_link}
seconds=${2:-20}
mkdir -p "$out/corpus" "$out/artifacts"
clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -I"$top/src/driver" \
  "$top/tests/fuzz_link/frame_reader_fuzz.cpp" \
  "$top/src/driver/link/frame_reader.cpp" "$top/src/driver/link/frame_codec.cpp" \
  -o "$out/frame_reader_fuzz"
# New inputs go to the output folder's corpus; the checked-in seeds are only read.
"$out/frame_reader_fuzz" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$top/tests/fuzz_link/corpus"
