#!/usr/bin/env bash
# The program's end on the real host, without a window manager and under
# openbox.  The window destroyed by another client (xdotool windowclose) at
# the game's menu, in a window and in full screen ends the program promptly
# with status 0; a program that ends in full screen ends with status 0 and
# says nothing of X errors.  Under a window
# manager both race its work on the window's frame, so each case runs
# several times.
# Usage: window_end_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1
build=$2
probe="$build/screen_mode_probe"
# Generous for a sanitizer build on a busy machine; a program that hangs
# never ends at all.
wait_seconds=120

fail() {
  echo "$wm: $1" >&2
  cat "$work/out.txt" "$work/err.txt" >&2 2>/dev/null || true
  exit 1
}

# Starts the probe with the arguments given and waits for its first frame;
# sets pid.
start_probe_run() {
  # Gone before the probe starts: the shell empties its output only once
  # the probe's process runs, and the last run's "shown" must not count.
  rm -f "$work/out.txt" "$work/go"
  "$probe" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  for _ in $(seq $((wait_seconds * 10))); do
    if grep -qx shown "$work/out.txt"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the probe ($*) ended before its first frame"
    sleep 0.1
  done
  fail "the probe ($*) showed no frame within $wait_seconds s"
}

# The id of the program's window whose name matches $1; with a second
# argument --onlyvisible, once it is shown.  (A full-screen window may not
# count as shown.)
window_named() {
  local found
  for _ in $(seq $((wait_seconds * 10))); do
    found=$(xdotool search ${2:-} --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no window named '$1' came"
}

# Waits for the program to end, which $1 made it do, and expects status 0
# and no X error.
expect_clean_end() {
  wait_for_exit "$pid" "$wait_seconds"
  [ "$EXIT_RC" = 0 ] || fail "$1 ended the program with '$EXIT_RC', expected 0"
  if grep -q '^X Error' "$work/err.txt"; then fail "$1: the program reported an X error"; fi
  pid=
}

destroyed_at_the_menu() {
  (cd "$build/bin" && exec "$game") >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  local id
  id=$(window_named 'Kelvaro\? ver0\.000' --onlyvisible) || exit 1
  xdotool windowclose "$id" || fail "xdotool did not destroy the window"
  expect_clean_end "destroying the game's window at its menu"
}

# $@: the probe's arguments.
destroyed() {
  start_probe_run "$@"
  local id
  id=$(window_named 'screen mode probe') || exit 1
  xdotool windowclose "$id" || fail "xdotool did not destroy the window"
  expect_clean_end "destroying the probe's window ($*)"
}

ending_in_full_screen() {
  start_probe_run fullscreen end
  touch "$work/go"
  expect_clean_end "ending in full screen"
}

# Runs "$@" $1 times.
repeat() {
  local times=$1
  shift
  for _ in $(seq "$times"); do "$@"; done
}

# $1: the window manager; $2: how many times each destruction runs; $3:
# how many times the probe ends in full screen.
run_all() {
  wm=$1
  repeat "$2" destroyed_at_the_menu
  repeat "$2" destroyed
  repeat "$2" destroyed fullscreen
  repeat "$3" ending_in_full_screen
}

make_work_folder
start_x_server
# A sound card that does not exist, whatever the machine has.
export SDL_AUDIODRIVER=alsa AUDIODEV=hw:99
cd "$work"
run_all none 1 1
start_openbox || exit 1
# Enough runs to see a fault come back: a hang after the destruction came
# in about two runs of five at the menu, one of three in a window and
# nearly every run in full screen.  The X error at the end in full screen
# is rare and depends on the machine's load; the window watch's own test
# sees it every time.
run_all openbox 3 15
echo "window end test passed"
