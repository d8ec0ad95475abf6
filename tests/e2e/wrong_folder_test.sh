#!/usr/bin/env bash
# The real program started from a folder without its pictures (not from its
# bin folder) ends with a non-zero status and says which picture it looked
# for and relative to which folder.
# Usage: wrong_folder_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1

make_work_folder
start_x_server
export SDL_AUDIODRIVER=dummy
mkdir "$work/bin"
cd "$work/bin"
here=$(pwd -P)
"$game" >/dev/null 2>"$work/err.txt" &
pid=$!
wait_for_exit "$pid" 120
expected="cannot load the picture ../pic/background.bmp relative to the folder $here (looked for $(dirname "$here")/pic/background.bmp): start the game from its bin folder"
if [ "$EXIT_RC" = "timeout" ] || [ "$EXIT_RC" = "0" ] || [ "$(cat "$work/err.txt")" != "$expected" ]; then
  echo "the program ended with '$EXIT_RC' and said:" >&2
  cat "$work/err.txt" >&2
  echo "expected a non-zero status and: $expected" >&2
  exit 1
fi
echo "wrong folder test passed"
