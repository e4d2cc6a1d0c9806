#!/usr/bin/env bash
# Builds the libFuzzer target over the register byte readers and the marking-code parsers
# into build/fuzz and runs it briefly over the seed corpus; a crash makes it exit non-zero.
#   scripts/fuzz.sh [seconds]      (default 30)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
out="$top/build/fuzz"
src="$top/src/driver/command"
mkdir -p "$out"
rm -f "$out/codec_fuzz"

sources=()
for s in byte_cursor codec_readers codec_writers codec_text codec_date_time device_codepage double_to_digits \
         marking_code param_bytearray param_double; do
  sources+=("$src/$s.cpp")
done
compiler=(clang++)
if command -v ccache >/dev/null; then compiler=(ccache clang++); fi
read -r -a qt_cflags <<<"$(pkg-config --cflags Qt5Core)"
read -r -a qt_libs <<<"$(pkg-config --libs Qt5Core)"
"${compiler[@]}" -std=c++17 -g -O1 -fno-omit-frame-pointer -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_KEYWORDS -I"$top/src/driver" "${qt_cflags[@]}" \
  "$top/tests/fuzz/codec_fuzz.cpp" "${sources[@]}" "${qt_libs[@]}" -o "$out/codec_fuzz"

# New inputs go to a scratch corpus; the checked-in seeds stay as they are.
work=$(mktemp -d /tmp/tessel-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$out/codec_fuzz" -max_total_time="$seconds" -max_len=512 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$work" "$top/tests/fuzz/corpus"
