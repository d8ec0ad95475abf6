#!/usr/bin/env bash
# Switching between a window and full screen on the real host: from a window
# to full screen and back, a new mode set in full screen, the focus taken
# away and given back in full screen, and Alt+Enter once the user may
# switch.  Each switch returns within seconds with the new screen in force
# and the program goes on drawing; closing the window in full screen ends
# it with status 0.  After each switch the X window is where the engine
# draws: in full screen it covers the desktop, in a window it has the
# screen's size and lies at the engine's client rectangle (centred as at
# start-up, where no window manager moves it), and the four corner marks
# of the frame show in the corners of what it covers.  A full-screen mode
# the host cannot show is refused with -1 and changes nothing.  All of it
# without a window manager and under openbox.
# Usage: screen_mode_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
build=$2
probe="$build/screen_mode_probe"
close_window="$build/x11_close_window"
# Generous for a sanitizer build on a busy machine; a switch that hangs
# never returns at all.
step_seconds=120
desktop_size="1024 768"

fail() {
  echo "$wm: $1" >&2
  cat "$work/out.txt" "$work/err.txt" >&2 2>/dev/null || true
  exit 1
}

# Waits up to step_seconds for the probe to print the line $1 after the
# line it printed last time this matched (seen, its number).
wait_for_line() {
  local at
  for _ in $(seq $((step_seconds * 10))); do
    at=$(awk -v want="$1" -v after="$seen" 'NR > after && $0 == want { print NR; exit }' "$work/out.txt")
    if [ -n "$at" ]; then
      seen=$at
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the probe ended waiting for '$1'"
    sleep 0.1
  done
  fail "no '$1' within $step_seconds s"
}

# Lets the probe take its next step ($1) and waits for its answer, 0.
step() {
  touch "$work/go"
  wait_for_line "$1 -> 0"
}

# Times the activation chain has released the display object so far.
releases() {
  iconv -f CP932 -t UTF-8 "$work/AppLog.txt" | grep -c 'ＤｉｒｅｃｔＤｒａｗオブジェクトを解放しました' || true
}

# Prints the id of a window, shown or not (a full-screen window's style
# has no visible bit), whose name matches $1, waiting up to step_seconds.
window_named() {
  local found
  for _ in $(seq $((step_seconds * 10))); do
    found=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Where the probe's X window is: "X Y W H", its own area on the desktop.
x_window_area() {
  xwininfo -id "$id" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# The engine's client rectangle as the probe last printed it: "X Y W H".
engine_client() {
  grep '^client ' "$work/out.txt" | tail -n 1 | sed 's/^client \([-0-9]*\),\([-0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/'
}

# The colours on the desktop one pixel inside each corner of the area "X Y
# W H" ($1), top left, top right, bottom left, bottom right, each named by
# which of its channels are bright: "red green blue white" when the corner
# marks fill them.
corner_colours() {
  local x y w h
  read -r x y w h <<<"$1"
  import -window root "$work/desktop.png" 2>/dev/null || return 0
  convert "$work/desktop.png" -format "%[hex:p{$((x + 1)),$((y + 1))}] %[hex:p{$((x + w - 2)),$((y + 1))}] \
%[hex:p{$((x + 1)),$((y + h - 2))}] %[hex:p{$((x + w - 2)),$((y + h - 2))}]" info: 2>/dev/null |
    awk '{
      for (i = 1; i <= NF; ++i) {
        r = substr($i, 1, 2) >= "80"; g = substr($i, 3, 2) >= "80"; b = substr($i, 5, 2) >= "80"
        name = r && g && b ? "white" : r && !g && !b ? "red" : !r && g && !b ? "green" : !r && !g && b ? "blue" : $i
        printf "%s%s", (i > 1 ? " " : ""), name
      }
    }'
}

# Waits up to step_seconds for the X window to be where a screen of the
# size "W H" ($2) is shown in mode $1 (full: over the whole desktop; window:
# at the engine's client rectangle, and centred where no window manager
# moves it) with the corner marks in its corners.
wait_for_placement() {
  local mode=$1 size=$2 area client want_area deadline=$((SECONDS + step_seconds))
  while :; do
    area=$(x_window_area)
    client=$(engine_client)
    if [ "$mode" = full ]; then
      want_area="0 0 $desktop_size"
    else
      want_area=$client
    fi
    if [ "$area" = "$want_area" ] &&
      { [ "$mode" = full ] || { [ "${client#* * }" = "$size" ] && centred_unless_managed "$client"; }; } &&
      [ "$(corner_colours "$area")" = "red green blue white" ]; then
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || break
    kill -0 "$pid" 2>/dev/null || fail "the probe ended waiting for its $mode placement"
    sleep 0.5
  done
  fail "$mode $size: the X window covers '$area' (expected '$want_area'), the engine's client rectangle is \
'$client', the corners show '$(corner_colours "$area")'"
}

# Without a window manager a window comes back centred on the desktop as
# at start-up: the middle of "X Y W H" ($1) within the frame's few pixels
# of the desktop's middle.
centred_unless_managed() {
  [ "$wm" = openbox ] && return 0
  local x y w h dw dh
  read -r x y w h <<<"$1"
  read -r dw dh <<<"$desktop_size"
  [ $((x + w / 2 - dw / 2)) -ge -4 ] && [ $((x + w / 2 - dw / 2)) -le 4 ] &&
    [ $((y + h / 2 - dh / 2)) -ge -4 ] && [ $((y + h / 2 - dh / 2)) -le 4 ]
}

# Lets the probe take step $1, which it must refuse: -1 with its graphs
# kept, the screen and the window as they were.
refused_step() {
  touch "$work/go"
  wait_for_line "$1 -> -1"
  [ "$(sed -n "$((seen + 1))p" "$work/out.txt")" = "graphs kept" ] || fail "$1 deleted the graphs"
  local screen
  screen=$(grep -E '^(full|window) ' "$work/out.txt" | tail -n 1)
  [ "$screen" = "$2" ] || fail "$1 left the screen at '$screen', expected '$2'"
}

# Gives the focus to window $1, as a click on it would.
focus() {
  if [ "$wm" = openbox ]; then xdotool windowactivate --sync "$1"; else xdotool windowfocus --sync "$1"; fi
}

# Starts the probe with the arguments given under a fresh X server (and
# the window manager) and waits for its first frame; sets work, pid, id.
start() {
  make_work_folder
  start_x_server
  if [ "$wm" = openbox ]; then start_openbox || fail "no window manager"; fi
  cd "$work"
  seen=0
  "$probe" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  id=$(window_named 'screen mode probe') || fail "no window came"
  wait_for_line shown
}

# Closes the window and expects status 0, then leaves the X server.
finish() {
  "$close_window" "$id"
  wait_for_exit "$pid" "$step_seconds"
  [ "$EXIT_RC" = 0 ] || fail "$1: closing the window ended the probe with '$EXIT_RC', expected 0"
  if [ -n "${WM_PID:-}" ]; then kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; fi
  WM_PID=
  cd /
  stop_x_server
  XVFB_PID=
  rm -rf "$work"
}

run_all() {
  wm=$1

  # A window, full screen, a window again.
  start full window frame
  wait_for_placement window "320 240"
  local first
  first=$(engine_client)
  step full
  wait_for_line "full 320x240x32"
  wait_for_placement full "320 240"
  step window
  wait_for_line "window 320x240x32"
  wait_for_placement window "320 240"
  if [ "$wm" = none ] && [ "$(engine_client)" != "$first" ]; then
    fail "back in a window at '$(engine_client)', not where it started, '$first'"
  fi
  step frame
  finish "window, full screen, window"

  # Full screen from the start, another mode in it, one the host cannot
  # show, then a window; the window is closed in full screen on the way.
  start fullscreen 800x600x16 5000x3000x32 frame window frame
  [ "$(head -n 1 "$work/out.txt")" = "full 320x240x32" ] || fail "the probe did not start in full screen"
  wait_for_placement full "320 240"
  step 800x600x16
  wait_for_line "full 800x600x16"
  wait_for_placement full "800 600"
  refused_step 5000x3000x32 "full 800x600x16"
  step frame
  wait_for_placement full "800 600"
  step window
  wait_for_line "window 800x600x32"
  wait_for_placement window "800 600"
  step frame
  finish "full screen, a new mode, a window"

  # The focus taken away in full screen and given back: the display is
  # made again once and the program goes on.
  start fullscreen frame frame
  step frame
  local before
  before=$(releases)
  # A window manager gives the new window the focus at once.
  xmessage -name other -geometry +0+0 'another window' >/dev/null 2>&1 &
  other_pid=$!
  local other
  other=$(window_named '^other$') || fail "the other window never came"
  focus "$other"
  sleep 1
  focus "$id"
  step frame
  [ "$(releases)" = $((before + 1)) ] ||
    fail "the focus lost and regained in full screen made the display again $(($(releases) - before)) times, expected once"
  kill "$other_pid" 2>/dev/null || true
  wait "$other_pid" 2>/dev/null || true
  finish "the focus taken away in full screen"

  # Alt+Enter, once the user may switch: to full screen and back.
  start toggle
  step toggle
  focus "$id"
  xdotool key --window "$id" alt+Return
  wait_for_line "full 320x240x32"
  focus "$id"
  xdotool key --window "$id" alt+Return
  wait_for_line "window 320x240x32"
  wait_for_placement window "320 240"
  finish "Alt+Enter"
}

run_all none
run_all openbox
echo "screen mode test passed"
