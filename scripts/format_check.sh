#!/usr/bin/env bash
# Fails when a C or C++ file the repository tracks is not formatted with the repository's .clang-format.
#   scripts/format_check.sh          check every tracked file
#   scripts/format_check.sh --fix    reformat them in place
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/format_check.sh [--fix]
  checks that every tracked C and C++ file is formatted with .clang-format; --fix reformats them"
. "$top/scripts/arguments.sh" "$@"
at_most 1 "$@"
case "${1:-}" in "" | --fix) ;; *) refuse "unknown argument '$1'" ;; esac
cd "$top"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.hpp' '*.cc' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format for all the files: a process per file costs minutes on a small machine.
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  echo "format: not formatted with .clang-format (run scripts/format_check.sh --fix):" >&2
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted"
