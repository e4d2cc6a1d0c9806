#!/usr/bin/env bash
# Builds the libFuzzer target over JSON task texts in a clang tree of its own (build/fuzz_engine,
# only that target and what it needs) and runs it for a bounded time over the checked-in seeds.
# Exits non-zero when the fuzzer finds a crash, a leak or a broken invariant.
#   scripts/fuzz_engine.sh [seconds (20)]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
out="$top/build/fuzz_engine"
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DTS_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" --target engine_fuzz
# New inputs go to a scratch corpus; the checked-in seeds are only read.
work=$(mktemp -d /tmp/tessel-fuzz-engine.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/artifacts"
"$out/tests/fuzz_engine/engine_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$work" "$top/tests/fuzz_engine/corpus"
