#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer trees, the release tree (the build that ships,
# -O2), the fuzz targets and the two Windows trees, and runs every test in each tree, isolated
# from the network (the Windows ones under wine); then short fuzz runs side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/test.sh
  installs what is missing, builds every tree (the Windows ones too) and runs every test in each,
  isolated from the network, then short fuzz runs"
. "$top/scripts/arguments.sh" "$@"
at_most 0 "$@"
"$top/scripts/install.sh" windows
"$top/scripts/format_check.sh"
"$top/scripts/folder_layers.py" src/driver src/addin src/driver_test tools/kkt_emulator
for kind in asan tsan release; do
  echo "== build: $kind"
  "$top/scripts/build.sh" "$kind"
done
echo "== build: fuzz"
"$top/scripts/build.sh" fuzz fuzz_targets
scratch=$(mktemp -d /tmp/tessel-tests.XXXXXX)
# wine's server of the run's prefix ends with it.
trap 'WINEPREFIX="$scratch/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Many suites spend most of their time waiting on a register or a server: twice as many as
# there are cores keep the processor busy.
jobs=$(( $(nproc) * 2 ))
# The steps that failed, named again at the end.
failed=()
fail() { failed+=("$1"); }
# The Windows trees share a wine prefix of this run's own, made by their first program.
export WINEPREFIX="$scratch/wine"
# Where the processor runs no 32-bit code, the 32-bit tree's programs run under the user-mode
# emulator, which does not carry wine's 32-bit exception dispatch through: a structured
# exception a program raises (GoogleTest raises one to hand a skipped case's message to a
# debugger) stops it with an endless run of faults. There that tree runs the cases of the
# stand-in's own process (the add-in and kvit10.dll as the platform and a till meet them),
# which raise none; where 32-bit programs run natively, every case.
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
win32_how=$($sudo "$top/scripts/runs_32bit_code.py" --emulate) || true
case "$win32_how" in
  *natively*) win32_labels=(-LE smoke) ;;
  *emulation*) win32_labels=(-L smoke) ;;
  *) win32_labels=() ;;
esac
# The Windows trees are built and run their tests beside the Linux trees' tests, which mostly
# wait on a register or a server. The steps of theirs that fail are named in a file of their own.
windows_failed="$scratch/windows.failed"
: >"$windows_failed"
echo "== build: win32, win64, and tests: win64, win32 ($win32_how), beside the Linux tests"
(
  for kind in win32 win64; do
    echo "== build: $kind"
    if ! "$top/scripts/build.sh" "$kind"; then
      echo "build: $kind" >>"$windows_failed"
      exit 0
    fi
  done
  echo "== tests: win64"
  "$top/scripts/netns.sh" ctest --test-dir "$top/build/win64" --output-on-failure -LE smoke ||
    echo "tests: win64" >>"$windows_failed"
  echo "== tests: win32 ($win32_how)"
  if [ ${#win32_labels[@]} -eq 0 ]; then
    echo "tests: win32 ($win32_how)" >>"$windows_failed"
  else
    "$top/scripts/netns.sh" ctest --test-dir "$top/build/win32" --output-on-failure "${win32_labels[@]}" ||
      echo "tests: win32" >>"$windows_failed"
  fi
) >"$scratch/windows.log" 2>&1 &
windows_pid=$!
# The tests of one Linux tree, with a home and settings folder of the tree's own.
tree_tests() {
  local kind=$1
  shift
  mkdir -p "$scratch/$kind/home" "$scratch/$kind/config"
  HOME="$scratch/$kind/home" XDG_CONFIG_HOME="$scratch/$kind/config" \
    TSAN_OPTIONS="suppressions=$top/scripts/tsan.supp" \
    "$top/scripts/netns.sh" ctest --test-dir "$top/build/$kind" --output-on-failure -j "$jobs" "$@"
}
# The release tree's tests run beside the sanitizer trees': they keep the processor busy a
# fifth of their time, the rest they wait on a register, a server or a count of the heap.
tree_tests release >"$scratch/release.log" 2>&1 &
release_pid=$!
echo "== tests: asan"
tree_tests asan || fail "tests: asan"
echo "== tests: tsan"
tree_tests tsan -L tsan || fail "tests: tsan"
release=0
wait "$release_pid" || release=$?
echo "== tests: release"
cat "$scratch/release.log"
[ "$release" -eq 0 ] || fail "tests: release"
wait "$windows_pid" || echo "Windows trees: their steps ended early" >>"$windows_failed"
cat "$scratch/windows.log"
while read -r step; do fail "$step"; done <"$windows_failed"
# Short coverage-guided runs over the readers that take bytes from outside, side by side; each
# one's output is shown when it ends. The README's commands run beside them: the runs take a
# fixed time, and the commands mostly wait on the programs they start.
echo "== fuzz, and the README's commands beside it"
"$top/scripts/readme_commands.py" >"$scratch/readme.log" 2>&1 &
readme_pid=$!
pids=()
for fuzz in "$top"/scripts/fuzz*.sh; do
  TS_FUZZ_BUILT=1 "$fuzz" >"$scratch/$(basename "$fuzz").log" 2>&1 &
  pids+=("$!:$(basename "$fuzz")")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then
    echo "== fuzz: $name passed"
    tail -n 12 "$scratch/$name.log"
  else
    echo "== fuzz: $name FAILED"
    cat "$scratch/$name.log"
    fail "fuzz: $name"
  fi
done
readme=0
wait "$readme_pid" || readme=$?
echo "== README commands"
cat "$scratch/readme.log"
[ "$readme" -eq 0 ] || fail "README commands"
if [ ${#failed[@]} -gt 0 ]; then
  printf '== FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "== all passed"
