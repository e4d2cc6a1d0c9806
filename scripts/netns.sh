#!/usr/bin/env bash
# Runs a command in a network namespace of its own that holds nothing but loopback,
# so that a stray connection to anything but 127.0.0.1 fails at once.
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' netns "$@"
fi
exec unshare --user --map-root-user --net -- bash -c 'ip link set lo up && exec "$@"' netns "$@"
