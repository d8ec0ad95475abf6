#!/usr/bin/env bash
# The real program opens a 600 x 450 window titled "Kelvaro? ver0.000", a
# second copy started meanwhile exits at once with code 0, and the window's
# close button ends the program cleanly.
# Usage: window_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1
build=$2
close_window="$build/x11_close_window"

make_work_folder
mkdir -p "$work/bin"
start_x_server

cd "$work/bin"
"$game" &
pid=$!
id=$(wait_for_window 'Kelvaro\? ver0\.000')
geometry=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
if [ "$geometry" != "600x450" ]; then
  echo "window geometry is '$geometry', expected 600x450" >&2
  exit 1
fi

second=$(timeout 20 "$game"; echo $?)
if [ "$second" != "0" ]; then
  echo "the second copy ended with '$second', expected 0" >&2
  exit 1
fi
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the first copy ended when the second started" >&2
  exit 1
fi

"$close_window" "$id"
wait_for_exit "$pid" 15
if [ "$EXIT_RC" != "0" ]; then
  echo "closing the window ended the program with '$EXIT_RC', expected 0" >&2
  exit 1
fi
echo "window test passed"
