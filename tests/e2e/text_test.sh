#!/usr/bin/env bash
# Japanese text drawn with the default font shows in the window: in a
# screenshot everything that is not black lies in the two lines of text the
# probe draws at (20, 20) and (20, 50), both lines hold white glyph pixels,
# and the first line is as wide as its 15 full-width characters; the window
# shows pixel for pixel the frame the probe draws on the headless host.  The
# close button ends the probe.  A copy of the screenshot is kept as text_shot.png
# in the build directory.
# Usage: text_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
build=$2
probe="$build/text_probe"
close_window="$build/x11_close_window"

start_probe "$probe" 'text probe'
expected="$work/headless.ppm"
headless_frame "$probe" "$expected"
wait_until_shown
# The window the first frame was presented to (start-up may have made it anew).
id=$(wait_for_window 'text probe')

fail() {
  echo "$1" >&2
  cat "$work/err.txt" >&2
  exit 1
}

# The bounding box of the pixels that are not black, as "w h x y".
lit_box() {
  convert "$1" -crop "$2" +repage -fuzz 0 -format '%@\n' info: | tr 'x+' '  '
}
# How many white pixels a region of the screenshot holds.
white_count() {
  convert "$1" -crop "$2" +repage -fill black +opaque white -fill white -opaque white \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

shot="$work/shot.png"
for _ in $(seq 300); do
  timeout 60 import -window "$id" -depth 8 "$shot" 2>/dev/null || true
  if [ -s "$shot" ] && [ "$(white_count "$shot" 600x20+0+20)" -gt 100 ]; then break; fi
  sleep 0.2
done
cp "$shot" "$build/text_shot.png" 2>/dev/null || true

read -r w h x y < <(lit_box "$shot" 600x450+0+0)
[ "$x" -ge 20 ] && [ "$y" -ge 20 ] || fail "something is drawn above or left of the text: box ${w}x${h}+${x}+${y}"
[ $((y + h)) -le 66 ] || fail "something is drawn below the text: box ${w}x${h}+${x}+${y}"
read -r w1 h1 x1 y1 < <(lit_box "$shot" 600x16+0+20)
[ "$x1" -ge 20 ] && [ $((x1 + w1)) -gt $((20 + 14 * 16)) ] && [ $((x1 + w1)) -le $((20 + 15 * 16)) ] ||
  fail "the first line is ${w1} wide from ${x1}, expected to end in the last of 15 cells of 16 pixels"
[ "$(white_count "$shot" 240x16+20+20)" -gt 400 ] || fail "the first line holds too few white pixels"
[ "$(white_count "$shot" 200x16+20+50)" -gt 200 ] || fail "the second line holds too few white pixels"
differ=$(differing_pixels "$shot" "$expected" 600x450+0+0)
[ "$differ" = 0 ] || fail "the window differs from the headless frame in $differ pixels"

"$close_window" "$id"
wait_for_exit "$pid" 60
[ "$EXIT_RC" = "0" ] || fail "closing the window ended the probe with '$EXIT_RC', expected 0"
