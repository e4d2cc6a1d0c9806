#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|asan|tsan|fuzz|win32|win64] [targets...]
# win32 and win64 cross-build the Windows deliverables with mingw-w64 (their tests run under wine).
# Each kind builds into build/<kind>; targets, when given, limit the build to them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; }
kind=${1:-release}; shift || true
case "$kind" in
  -h|--help) usage; exit 0 ;;
  release) type=RelWithDebInfo ;;
  asan)    type=Asan ;;
  tsan)    type=Tsan; TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DTS_TSAN_SUBSET=ON" ;;
  fuzz)    type=Fuzz
           TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DTS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" ;;
  win32|win64)
           type=Release
           "$top/scripts/windows_sources.sh"
           TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DCMAKE_TOOLCHAIN_FILE=$top/cmake/toolchains/$kind.cmake" ;;
  *) echo "build: unknown build kind '$kind'" >&2; usage >&2; exit 2 ;;
esac
dir="$top/build/$kind"
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${TS_CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" --target "$@"
else
  cmake --build "$dir"
fi
