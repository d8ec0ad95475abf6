#!/usr/bin/env bash
# Replays a harness that starts the engine while another copy of the engine
# holds the single-instance lock in the user's runtime folder: the harness
# must still run every input (its lock lives in a folder of its own).
#
#   lock_held_test.sh BUILD NAME
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
flock -o "$runtime/Vorlix-$(id -u).lock" bash "$here/run_fuzzers.sh" replay "$1" "$2"
