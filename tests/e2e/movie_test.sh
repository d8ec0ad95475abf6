#!/usr/bin/env bash
# A movie plays inside a graph with its sound: the probe plays a generated
# movie for about a second and pauses it; a screenshot of the window shows,
# in the graph's two grey areas at (50, 30), the frame index the probe
# reports, within the frames due around one second.  The sound device was
# opened (SDL's disk driver writes what it plays to a file), and what it
# played is not silence.  The close button ends the probe.
# Usage: movie_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
build=$2
probe="$build/movie_probe"
close_window="$build/x11_close_window"

# Relative to the probe's work folder, which is removed at the end.
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE=sound.raw
start_probe "$probe" 'movie probe'
wait_until_shown
id=$(wait_for_window 'movie probe')

fail() {
  echo "$1" >&2
  cat "$work/out.txt" "$work/err.txt" >&2
  exit 1
}

grep -qx 'sound device: opened' "$work/out.txt" || fail "the sound device was not opened"
reported=$(sed -n 's/^frame \([0-9-]*\)$/\1/p' "$work/out.txt")
[ -n "$reported" ] || fail "the probe reported no frame"

# The red level of a pixel of the screenshot.
level() {
  awk -v want="$1,$2:" '$1 == want { gsub(/[()]/, "", $2); split($2, c, ","); print int(c[1]); exit }' "$work/shot.txt"
}
for _ in $(seq 300); do
  import -window "$id" -depth 8 "$work/shot.txt" 2>/dev/null || true
  [ -s "$work/shot.txt" ] && [ -n "$(level 90 90)" ] && break
  sleep 0.2
done
low=$(level 90 90)
high=$(level 170 90)
[ -n "$low" ] && [ -n "$high" ] || fail "no screenshot of the window"
shown=$(( (high + 4) / 8 * 32 + (low + 4) / 8 ))
[ "$shown" = "$reported" ] || fail "the window shows frame $shown (levels $low, $high), the probe reported $reported"
[ "$shown" -ge 20 ] && [ "$shown" -le 60 ] || fail "after about a second the movie shows frame $shown"

"$close_window" "$id"
wait_for_exit "$pid" 60
[ "$EXIT_RC" = "0" ] || fail "closing the window ended the probe with '$EXIT_RC', expected 0"
played=$(tr -d '\000' < "$work/sound.raw" | wc -c)
[ "$played" -gt 10000 ] || fail "the sound output stayed silent ($played non-zero bytes)"
echo "movie test passed"
