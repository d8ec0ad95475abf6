#!/usr/bin/env bash
# On a desktop smaller than the game's 600 x 450 window the real program,
# its log turned off, ends with status 255 and says why in one line on
# stderr, in UTF-8, and nothing else.
# Usage: small_desktop_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1
build=$2

make_work_folder
start_x_server 320x240x24
export SDL_AUDIODRIVER=dummy
# Beside its pictures, so that nothing but the desktop stops it.
cd "$build/bin"
"$game" >/dev/null 2>"$work/err.txt" &
pid=$!
wait_for_exit "$pid" 120
expected='fatal error: デスクトップ画面のサイズが足りません、ソフトを終了します'
if [ "$EXIT_RC" != "255" ] || [ "$(cat "$work/err.txt")" != "$expected" ]; then
  echo "the program ended with '$EXIT_RC' and said:" >&2
  cat "$work/err.txt" >&2
  echo "expected status 255 and: $expected" >&2
  exit 1
fi
echo "small desktop test passed"
