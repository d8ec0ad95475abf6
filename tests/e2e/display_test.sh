#!/usr/bin/env bash
# A picture copied to the back screen shows in the window: a screenshot of
# the window has the picture's four coloured quarters at (50, 30) of the
# client area on a black frame; the close button ends the probe.
# Usage: display_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
build=$2
probe="$build/display_probe"
close_window="$build/x11_close_window"

start_probe "$probe" 'display probe'
wait_until_shown

# The colour of a pixel of the screenshot as "r,g,b" (0-255).
pixel() {
  awk -v want="$1,$2:" '$1 == want { gsub(/[()]/, "", $2); split($2, c, ","); print int(c[1]) "," int(c[2]) "," int(c[3]); exit }' "$work/shot.txt"
}

check() {
  local got
  got=$(pixel "$1" "$2")
  if [ "$got" != "$3" ]; then
    echo "pixel $1,$2 is '$got', expected $3 ($4)" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
}

ok=0
for _ in $(seq 300); do
  import -window "$id" -depth 8 "$work/shot.txt" 2>/dev/null || true
  if [ -s "$work/shot.txt" ] && [ "$(pixel 55 35)" = "255,0,0" ]; then ok=1; break; fi
  sleep 0.2
done
if [ "$ok" != 1 ]; then echo "the picture never showed in the window" >&2; fi
check 55 35 255,0,0 "top left quarter: red"
check 85 35 0,255,0 "top right quarter: green"
check 55 45 0,0,255 "bottom left quarter: blue"
check 89 49 255,255,255 "bottom right corner: white"
check 49 30 0,0,0 "left of the picture: cleared"
check 90 30 0,0,0 "right of the picture: cleared"
check 50 50 0,0,0 "below the picture: cleared"

"$close_window" "$id"
wait_for_exit "$pid" 60
if [ "$EXIT_RC" != "0" ]; then
  echo "closing the window ended the probe with '$EXIT_RC', expected 0" >&2
  exit 1
fi
echo "display test passed"
