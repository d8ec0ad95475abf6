#!/usr/bin/env bash
# The real program opens a 600 x 450 window titled "Kelvaro? ver0.000"; on a
# machine without a sound device it says so in one line and nothing else.  A
# second copy started meanwhile exits at once with code 0 and says in one
# line that another copy runs and where its lock is.  The window's close
# button ends the program cleanly, and so do the window's destruction by
# another program and the cut of its connection to the X server (xkill),
# through the program's whole shutdown.  Asked to end (SIGTERM) as its X
# server goes away, as at the end of a session, the program ends.
# Usage: window_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1
build=$2
close_window="$build/x11_close_window"

make_work_folder
start_x_server
# A sound card that does not exist, whatever the machine has.
export SDL_AUDIODRIVER=alsa AUDIODEV=hw:99

fail() {
  echo "$1" >&2
  cat "$work/err.txt" >&2
  exit 1
}

start_game() {
  "$game" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  if ! id=$(wait_for_window 'Kelvaro\? ver0\.000'); then
    # What the game said, so that a window that never came can be told apart.
    if kill -0 "$pid" 2>/dev/null; then echo "the game is still running" >&2; else echo "the game has ended" >&2; fi
    fail "$(cat "$work/out.txt")"
  fi
}

cd "$build/bin"
start_game
geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "600x450" ] || fail "window geometry is '$geometry', expected 600x450"

second=$(timeout 120 "$game" 2>&1; echo "status $?")
expected="another copy of this program is already running (its lock: $work/Vorlix-$(id -u).lock); this copy ends
status 0"
[ "$second" = "$expected" ] || fail "the second copy said and ended with
$second
expected
$expected"
kill -0 "$pid" 2>/dev/null || fail "the first copy ended when the second started"

# Ends the game with "$@" (given the window id) and expects status 0.
expect_clean_end() {
  local how=$1
  shift
  "$@" "$id"
  wait_for_exit "$pid" 60
  [ "$EXIT_RC" = "0" ] || fail "$how ended the program with '$EXIT_RC', expected 0"
  [ ! -s "$work/out.txt" ] || fail "$how: the program printed $(cat "$work/out.txt")"
  local said
  said=$(cat "$work/err.txt")
  [[ "$said" == "no sound device: playing silently"* ]] && [ "$(wc -l <"$work/err.txt")" = 1 ] ||
    fail "$how: stderr is not the one line about the missing sound device"
}

expect_clean_end "closing the window" "$close_window"
start_game
expect_clean_end "destroying the window" xdotool windowclose
# Another program cuts the window's connection to the X server.
start_game
expect_clean_end "killing the window's client with xdotool" xdotool windowkill
xkill_quietly() { xkill -id "$1" >/dev/null; }
start_game
expect_clean_end "killing the window's client with xkill" xkill_quietly

# The same for a program that keeps the engine's log: it goes through the
# close of its window and the whole shutdown.
mkdir "$work/probe"
(cd "$work/probe" && exec "$build/display_probe") >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
id=$(wait_for_window 'display probe') || fail "the display probe showed no window"
xdotool windowkill "$id"
wait_for_exit "$pid" 60
[ "$EXIT_RC" = "0" ] || fail "killing the probe's client ended it with '$EXIT_RC', expected 0"
log=$(iconv -f CP932 -t UTF-8 "$work/probe/AppLog.txt")
for line in "ウインドウを閉じようとしています" "ウインドウが破棄されようとしています" "ＣＯＭを終了... 完了"; do
  [[ "$log" == *"$line"* ]] || fail "killing the probe's client: its log lacks '$line'"
done

start_game
kill "$pid"
stop_x_server
XVFB_PID=
wait_for_exit "$pid" 60
[ "$EXIT_RC" != "timeout" ] || fail "the program did not end when its X server went away"
echo "window test passed"
