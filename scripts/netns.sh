#!/usr/bin/env bash
# Runs a command in a network namespace of its own that holds nothing but loopback,
# so that a stray connection to anything but 127.0.0.1 fails at once.
set -euo pipefail
usage="usage: scripts/netns.sh COMMAND [ARGUMENT...]
  runs COMMAND in a network namespace of its own that holds nothing but loopback"
# Only the first argument is the script's: the rest belong to the command.
. "$(dirname "$0")/arguments.sh" "${1:-}"
[ $# -gt 0 ] || refuse "a command is needed"
case "$1" in -*) refuse "unknown argument '$1'" ;; esac
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' netns "$@"
fi
exec unshare --user --map-root-user --net -- bash -c 'ip link set lo up && exec "$@"' netns "$@"
