#!/usr/bin/env bash
# On an 8-bit desktop, whose colours SDL cannot draw into, the real program
# ends with status 255 and says why in one line on stderr, and nothing else;
# so on a 30-bit desktop (10 bits a colour) that offers no visual of 24-bit
# colour beside its own (a server without the compositing extension).
# On 15- and 16-bit desktops it shows its window, and the destruction of that
# window by another program ends it with status 0, as on a 24-bit desktop.
# On a 30-bit desktop it shows its menu on the screen in its pictures'
# colours, in an opaque window, and the close button ends it with status 0.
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

# Starts the game on a server of the screen and options given, and expects
# it to end with status 255 and to say $1, and nothing else.
expect_refusal() {
  local expected=$1
  shift
  start_x_server "$@"
  "$game" >/dev/null 2>"$work/err.txt" &
  pid=$!
  wait_for_exit "$pid" 120
  if [ "$EXIT_RC" != "255" ] || [ "$(cat "$work/err.txt")" != "$expected" ]; then
    fail "on the server of '$*' the program ended with '$EXIT_RC' and said the lines below; expected status 255 and: $expected"
  fi
  stop_x_server
}

expect_refusal 'cannot show the game on a desktop of 8 bits a pixel: run it on a desktop of 16 bits a pixel or more' \
  1024x768x8
expect_refusal 'cannot show the game on a desktop of 30 bits a pixel that offers no visual of 24-bit colour: run it on a desktop of 16 or 24 bits a pixel' \
  1024x768x30 -extension Composite

for depth in 16 15; do
  start_x_server "1024x768x$depth"
  "$game" >/dev/null 2>"$work/err.txt" &
  pid=$!
  id=$(wait_for_window 'Kelvaro\? ver0\.000') || fail "no window on a $depth-bit desktop"
  xdotool windowclose "$id"
  wait_for_exit "$pid" 60
  [ "$EXIT_RC" = "0" ] || fail "destroying the window on a $depth-bit desktop ended the program with '$EXIT_RC'"
  [ ! -s "$work/err.txt" ] || fail "on a $depth-bit desktop the program said:"
  stop_x_server
done

start_x_server 1024x768x30
"$game" >/dev/null 2>"$work/err.txt" &
pid=$!
id=$(wait_for_window 'Kelvaro\? ver0\.000') || fail "no window on a 30-bit desktop"
# Pixels of the screen's part at the window's (x, y) that differ from a
# picture by more than 10-bit colours may.
differing() {
  local x=$1 y=$2 picture=$3 size
  size=$(identify -format '%wx%h' "$picture")
  convert "$work/screen.png" -crop "${size}+$((left + x))+$((top + y))" +repage "$work/part.png"
  compare -metric AE -fuzz 2% "$work/part.png" "$picture" null: 2>&1 || true
}
shows() { [ "$(differing "$1" "$2" "$3")" -lt 50 ]; }
menu_shown() {
  import -window root "$work/screen.png" 2>/dev/null &&
    shows 100 100 "$build/pic/menu/hanbetu.bmp" && shows 100 300 "$build/pic/menu/kioku.bmp"
}
read -r left top < <(xdotool getwindowgeometry "$id" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
shown=0
for _ in $(seq 300); do
  if menu_shown; then shown=1; break; fi
  sleep 0.2
done
if [ "$shown" != 1 ]; then
  cp "$work/screen.png" /tmp/desktop_depth_test_failed.png 2>/dev/null || true
  fail "the screen of a 30-bit desktop never showed the menu (last screenshot: /tmp/desktop_depth_test_failed.png)"
fi
# Opaque, whatever visual the window has: a compositing manager would let
# the desktop show through pixels that are not.
see_through=$("$build/x11_see_through_pixels" "$id")
[ "$see_through" = 0 ] || fail "on a 30-bit desktop $see_through pixels of the window are not opaque"
"$build/x11_close_window" "$id"
wait_for_exit "$pid" 60
[ "$EXIT_RC" = "0" ] || fail "closing the window on a 30-bit desktop ended the program with '$EXIT_RC'"
[ ! -s "$work/err.txt" ] || fail "on a 30-bit desktop the program said:"
echo "desktop depth test passed"
