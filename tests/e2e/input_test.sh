#!/usr/bin/env bash
# Input from the X server reaches the engine's input services: a held key
# reaches the key check, a held mouse button the button mask with the
# position in the client area, typed text the ring of characters, and Escape
# ends the probe.
# Usage: input_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
build=$2
probe="$build/input_probe"

start_probe "$probe" 'input probe'
out="$work/out.txt"

# Waits up to 60 s for a line of the probe's output.
expect_line() {
  for _ in $(seq 600); do
    if grep -qxF "$1" "$out"; then return 0; fi
    sleep 0.1
  done
  echo "the probe never printed '$1'; it printed:" >&2
  cat "$out" >&2
  exit 1
}

expect_line ready
xdotool mousemove --window "$id" 30 40
xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
sleep 0.3

xdotool keydown a
expect_line "key 1e down"
xdotool keyup a
expect_line "key 1e up"

xdotool mousedown 1
expect_line "buttons 1 at 30,40"
xdotool mouseup 1
expect_line "buttons 0 at 30,40"

# A character the keyboard lacks is typed on a key that xdotool maps to it
# for the keystroke and unmaps after the delay; the probe reads the mapping
# when the key reaches it, which on a busy machine may take a while.
xdotool type --delay 500 'hあ'
expect_line "char 68"
expect_line "char 82 a0"
xdotool key --delay 60 BackSpace Left
expect_line "char 08"
expect_line "char 1d"

xdotool keydown Escape
wait_for_exit "$pid" 60
xdotool keyup Escape
if [ "$EXIT_RC" != "0" ]; then
  echo "Escape ended the probe with '$EXIT_RC', expected 0" >&2
  cat "$work/err.txt" >&2
  exit 1
fi
grep -qxF "key 01 down" "$out" || { echo "Escape was not seen by the key check" >&2; exit 1; }
echo "input test passed"
