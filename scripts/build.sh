#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|asan|tsan|fuzz] [targets...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}; shift || true
case "$kind" in
  release) type=RelWithDebInfo ;;
  asan)    type=Asan ;;
  tsan)    type=Tsan; TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DTS_TSAN_SUBSET=ON" ;;
  fuzz)    type=Fuzz
           TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DTS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" ;;
  *) echo "build: unknown build kind '$kind'" >&2; exit 2 ;;
esac
dir="$top/build/$kind"
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${TS_CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" --target "$@"
else
  cmake --build "$dir"
fi
