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
mkdir -p "$scratch/home" "$scratch/config"
# Many suites spend most of their time waiting on a register or a server: twice as many as
# there are cores keep the processor busy.
jobs=$(( $(nproc) * 2 ))
# The steps that failed, named again at the end.
failed=()
fail() { failed+=("$1"); }
# The Windows trees share a wine prefix of this run's own, made by their first program.
export WINEPREFIX="$scratch/wine"
# Where the processor runs no 32-bit code, the 32-bit tree's programs run under the user-mode
# emulator, a minute for each start of a program: there that tree runs the cases of the
# stand-in's own process (the add-in and kvit10.dll as the platform and a till meet them), and
# every case where 32-bit programs run natively.
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
win32_how=$($sudo "$top/scripts/runs_32bit_code.py" --emulate) || true
case "$win32_how" in
  *natively*) win32_labels=(-LE smoke) ;;
  *emulation*) win32_labels=(-L smoke) ;;
  *) win32_labels=() ;;
esac
# The Windows trees are built, and the 32-bit one runs its tests, beside the Linux trees' tests,
# which leave the processor idle a third of the time while they wait on a register or a server.
echo "== build: win32, win64, and tests: win32 ($win32_how), beside the Linux tests"
(
  for kind in win32 win64; do
    echo "== build: $kind"
    "$top/scripts/build.sh" "$kind" || exit 3
  done
  echo "== tests: win32 ($win32_how)"
  [ ${#win32_labels[@]} -gt 0 ] || exit 4
  "$top/scripts/netns.sh" ctest --test-dir "$top/build/win32" --output-on-failure "${win32_labels[@]}" || exit 5
) >"$scratch/windows.log" 2>&1 &
windows_pid=$!
for kind in asan tsan release; do
  echo "== tests: $kind"
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
    TSAN_OPTIONS="suppressions=$top/scripts/tsan.supp" \
    "$top/scripts/netns.sh" ctest --test-dir "$top/build/$kind" --output-on-failure -j "$jobs" \
      $( [ "$kind" = tsan ] && echo "-L tsan" ) || fail "tests: $kind"
done
windows=0
wait "$windows_pid" || windows=$?
cat "$scratch/windows.log"
case $windows in
  0) ;;
  3) fail "build: Windows trees" ;;
  4) fail "tests: win32 ($win32_how)" ;;
  *) fail "tests: win32" ;;
esac
echo "== tests: win64"
"$top/scripts/netns.sh" ctest --test-dir "$top/build/win64" --output-on-failure -LE smoke || fail "tests: win64"
# Short coverage-guided runs over the readers that take bytes from outside, side by side; each
# one's output is shown when it ends.
echo "== fuzz"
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
"$top/scripts/readme_commands.py" || fail "README commands"
if [ ${#failed[@]} -gt 0 ]; then
  printf '== FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "== all passed"
