#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|asan|tsan|fuzz|win32|win64] [targets...]
# win32 and win64 cross-build the Windows deliverables with mingw-w64 (their tests run under wine).
# Each kind builds into build/<kind>; targets, when given, limit the build to them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/build.sh [release|asan|tsan|fuzz|win32|win64] [TARGET...]
  configures and builds build/KIND (release when no kind is given), only the TARGETs when given;
  win32 and win64 are the Windows trees, cross-built with mingw-w64 (scripts/install.sh windows)"
. "$top/scripts/arguments.sh" "$@"
kind=${1:-release}; shift || true
case "$kind" in
  release) type=RelWithDebInfo ;;
  asan)    type=Asan ;;
  tsan)    type=Tsan; TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DTS_TSAN_SUBSET=ON" ;;
  fuzz)    type=Fuzz
           TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DTS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++" ;;
  win32|win64)
           type=Release
           "$top/scripts/windows_sources.sh"
           TS_CMAKE_ARGS="${TS_CMAKE_ARGS:-} -DCMAKE_TOOLCHAIN_FILE=$top/cmake/toolchains/$kind.cmake" ;;
  *) refuse "unknown build kind '$kind'" ;;
esac
dir="$top/build/$kind"
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${TS_CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" --target "$@"
else
  cmake --build "$dir"
fi
