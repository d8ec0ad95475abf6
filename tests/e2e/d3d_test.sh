#!/usr/bin/env bash
# Pictures drawn through the 3D device show in the window and in full
# screen (1024 x 768 at 16 bits, shown unscaled): a screenshot finds the
# quarters drawn on the back screen and on the front screen, a keyed
# picture over a filled box, and white at alpha 128 over black; the log
# says that 3D drawing is in use; the close button ends the probe.
# Below them: each quarter of the picture turned 90 degrees at its turned
# place, stretched twice and mirrored; a box at alpha 128, a line, a circle
# outline and a filled ellipse; and the quarters tiled over a rectangle
# that cuts off the tiles around it.  The whole screen equals, pixel for
# pixel, the one the probe draws on the headless host.
# Usage: d3d_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
build=$2
probe="$build/d3d_probe"
close_window="$build/x11_close_window"

# The colour of a pixel of the screenshot as "r,g,b" (0-255).
pixel() {
  awk -v want="$1,$2:" '$1 == want { gsub(/[()]/, "", $2); split($2, c, ","); print int(c[1]) "," int(c[2]) "," int(c[3]); exit }' "$work/shot.txt"
}

fail() {
  echo "$1" >&2
  cat "$work/err.txt" >&2
  exit 1
}

# Pixel $1,$2 has the colour $3 ("r,g,b"), each channel within $5 (default
# 3: a 16-bit screen widens its channels on the way to the display).
check() {
  local got r g b want_r want_g want_b tolerance=${5:-3}
  got=$(pixel "$1" "$2")
  IFS=, read -r r g b <<<"$got"
  IFS=, read -r want_r want_g want_b <<<"$3"
  for pair in "$r:$want_r" "$g:$want_g" "$b:$want_b"; do
    local c=${pair%%:*} want=${pair##*:}
    [ -n "$c" ] && [ $((c - want)) -le "$tolerance" ] && [ $((want - c)) -le "$tolerance" ] ||
      fail "$mode: pixel $1,$2 is '$got', expected $3 ($4)"
  done
}

# The string drawn from a texture glyph cache at (5, 4) and the same string
# from a DIB cache at (165, 4): the strips (0-159 and 160-319, rows 0-25)
# are equal pixel for pixel, and the text lights some of them.
check_text_from_both_caches() {
  local differ lit
  read -r differ lit < <(awk '
    NR > 1 { split($1, p, /[,:]/); x = p[1] + 0; y = p[2] + 0 }
    NR > 1 && y < 26 && x < 320 { if (x < 160) a[x "," y] = $2; else b[(x - 160) "," y] = $2 }
    END { for (k in a) { if (a[k] != b[k]) d++; if (a[k] != "(0,0,0)") lit++ } print d + 0, lit + 0 }' "$work/shot.txt")
  [ "$differ" = 0 ] || fail "$mode: the texture-cache string differs from the DIB-cache string in $differ pixels"
  [ "$lit" -gt 100 ] || fail "$mode: the strings light only $lit pixels"
}

# A full-screen window is not reported as visible without a window manager:
# it is looked for by its name alone.
wait_for_any_window() {
  for _ in $(seq 1200); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then return 0; fi
    sleep 0.1
  done
  fail "no window named '$1' appeared"
}

# The quarters (red, green / blue, white) turned, stretched, mirrored and
# tiled, and the shapes.
check_transforms_and_shapes() {
  check 75 100 255,0,0 "turned 90 degrees: red at the top right"
  check 75 120 0,255,0 "turned 90 degrees: green at the bottom right"
  check 65 100 0,0,255 "turned 90 degrees: blue at the top left"
  check 65 120 255,255,255 "turned 90 degrees: white at the bottom left"
  check 57 110 0,0,0 "left of the turned picture: cleared"
  check 102 92 255,0,0 "stretched: red"
  check 177 92 0,255,0 "stretched: green"
  check 102 127 0,0,255 "stretched: blue"
  check 177 127 255,255,255 "stretched: white"
  check 183 110 0,0,0 "right of the stretched picture: cleared"
  check 205 105 0,255,0 "mirrored: green first"
  check 235 105 255,0,0 "mirrored: red last"
  check 205 115 255,255,255 "mirrored: white first"
  check 235 115 0,0,255 "mirrored: blue last"
  check 270 110 128,128,128 "white box at alpha 128 over black" 8
  check 60 150 0,255,0 "the line"
  check 60 151 0,0,0 "below the line: cleared"
  check 170 170 255,0,0 "the circle's right end"
  check 150 150 255,0,0 "the circle's top"
  check 150 170 0,0,0 "inside the circle outline: cleared"
  check 220 170 0,0,255 "the filled ellipse's centre"
  check 248 170 0,0,255 "the filled ellipse near its right end"
  check 220 157 0,0,255 "the filled ellipse near its top"
  check 220 190 0,0,0 "below the ellipse: cleared"
  check 45 205 255,0,0 "tiled: a whole tile's red"
  check 75 205 0,255,0 "tiled: a whole tile's green"
  check 45 215 0,0,255 "tiled: a whole tile's blue"
  check 75 215 255,255,255 "tiled: a whole tile's white"
  check 25 195 255,255,255 "tiled: the cut tile at the top left shows its white quarter"
  check 95 225 255,0,0 "tiled: the cut tile at the bottom right shows its red quarter"
  check 15 205 0,0,0 "left of the tiled rectangle: cleared"
  check 60 233 0,0,0 "below the tiled rectangle: cleared"
}

# The screen the probe shows equals the one it draws on the headless host,
# but for the quarters drawn on the front screen, which the next
# presentation covers until they are drawn again (checked above).
check_same_as_headless() {
  local expected="$work/headless.ppm" differ picture
  if [ "$mode" = fullscreen ]; then headless_frame "$probe" "$expected" fullscreen; else headless_frame "$probe" "$expected"; fi
  import -window "$1" "$work/shot.png" 2>/dev/null || fail "$mode: no screenshot"
  for picture in "$work/shot.png" "$expected"; do
    convert "$picture" -fill black -draw 'rectangle 250,30 289,49' "$picture.masked.png"
  done
  differ=$(differing_pixels "$work/shot.png.masked.png" "$expected.masked.png" "$(identify -format '%wx%h+0+0' "$expected")")
  [ "$differ" = 0 ] || fail "$mode: the screen differs from the headless one in $differ pixels"
}

run() {
  mode=$1
  local target
  if [ "$mode" = fullscreen ]; then
    make_work_folder
    start_x_server
    cd "$work"
    "$probe" fullscreen >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    wait_for_any_window 'd3d probe'
    target=root
  else
    start_probe "$probe" 'd3d probe' "$mode"
    target=$id
  fi
  wait_until_shown
  ok=0
  for _ in $(seq 300); do
    # What is checked lies in the top left 320 x 240 (the whole window); a
    # text dump of the whole full screen would be slow to search.
    import -window "$target" -crop 320x240+0+0 +repage -depth 8 "$work/shot.txt" 2>/dev/null || true
    if [ -s "$work/shot.txt" ] && [ "$(pixel 255 35)" != "0,0,0" ] && [ "$(pixel 55 35)" != "0,0,0" ]; then
      ok=1
      break
    fi
    sleep 0.2
  done
  [ "$ok" = 1 ] || echo "$mode: the pictures never showed" >&2
  check_text_from_both_caches
  check 55 35 255,0,0 "back screen quarters: red"
  check 85 35 0,255,0 "back screen quarters: green"
  check 55 45 0,0,255 "back screen quarters: blue"
  check 89 49 255,255,255 "back screen quarters: white corner"
  check 49 30 0,0,0 "left of the quarters: cleared"
  check 117 27 255,255,0 "the box round the keyed picture"
  check 121 31 0,0,255 "the keyed picture's frame"
  check 140 40 255,255,0 "the box through the keyed centre"
  check 165 40 0,0,0 "right of the box: cleared"
  check 210 40 128,128,128 "white at alpha 128 over black" 8
  check 255 35 255,0,0 "front screen quarters: red"
  check 285 35 0,255,0 "front screen quarters: green"
  check 255 45 0,0,255 "front screen quarters: blue"
  check 289 49 255,255,255 "front screen quarters: white corner"
  check_transforms_and_shapes
  check_same_as_headless "$target"
  local log
  log=$(iconv -f CP932 -t UTF-8 "$work/AppLog.txt")
  [[ "$log" == *"３Ｄグラフィック描画機能を使用します"* ]] || fail "$mode: the log does not say that 3D drawing is used"
  "$close_window" "$id"
  wait_for_exit "$pid" 60
  [ "$EXIT_RC" = "0" ] || fail "$mode: closing the window ended the probe with '$EXIT_RC', expected 0"
  cd /
  stop_x_server
  XVFB_PID=
  rm -rf "$work"
}

run window
run fullscreen
echo "d3d test passed"
