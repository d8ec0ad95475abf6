#!/usr/bin/env bash
# On an 8-bit desktop, whose colours SDL cannot draw into, the real program
# ends with status 255 and says why in one line on stderr, and nothing else.
# On 15- and 16-bit desktops it shows its window, and the destruction of that
# window by another program ends it with status 0, as on a 24-bit desktop.
# Usage: desktop_depth_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1
build=$2

make_work_folder
export SDL_AUDIODRIVER=dummy
# Beside its pictures, so that nothing but the desktop stops it.
cd "$build/bin"

fail() {
  echo "$1" >&2
  cat "$work/err.txt" >&2
  exit 1
}

start_x_server 1024x768x8
"$game" >/dev/null 2>"$work/err.txt" &
pid=$!
wait_for_exit "$pid" 30
expected='cannot show the game on a desktop of 8 bits a pixel: run it on a desktop of 16 bits a pixel or more'
if [ "$EXIT_RC" != "255" ] || [ "$(cat "$work/err.txt")" != "$expected" ]; then
  fail "on an 8-bit desktop the program ended with '$EXIT_RC' and said the lines below; expected status 255 and: $expected"
fi
stop_x_server

for depth in 16 15; do
  start_x_server "1024x768x$depth"
  "$game" >/dev/null 2>"$work/err.txt" &
  pid=$!
  id=$(wait_for_window 'Kelvaro\? ver0\.000') || fail "no window on a $depth-bit desktop"
  xdotool windowclose "$id"
  wait_for_exit "$pid" 15
  [ "$EXIT_RC" = "0" ] || fail "destroying the window on a $depth-bit desktop ended the program with '$EXIT_RC'"
  [ ! -s "$work/err.txt" ] || fail "on a $depth-bit desktop the program said:"
  stop_x_server
done
echo "desktop depth test passed"
