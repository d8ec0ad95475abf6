#!/usr/bin/env bash
# The real program, started from bin/ beside its generated pictures as
# "make run" starts it, shows the menu; the mouse over the ordering button
# lights it and shows its figure; a click starts the ordering test, whose
# board shows the numbered cells, each the picture of a number of its own;
# Escape ends the program.  Each step is checked on a screenshot of the
# window against the pictures the game draws.
# Usage: game_menu_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1
build=$2

make_work_folder
start_x_server

cd "$build/bin"
"$game" >"$work/out.txt" 2>&1 &
pid=$!
id=$(wait_for_window 'Kelvaro\? ver0\.000')
xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"

shot="$work/shot.png"
# Pixels of the window at (x, y) that differ from a picture by more than a
# little (the screen may hold fewer bits per colour than the picture).
differing() {
  local x=$1 y=$2 picture=$3 size
  size=$(identify -format '%wx%h' "$picture")
  convert "$shot" -crop "${size}+${x}+${y}" +repage "$work/part.png"
  compare -metric AE -fuzz 4% "$work/part.png" "$picture" null: 2>&1 || true
}
shows() { [ "$(differing "$1" "$2" "$3")" -lt 50 ]; }

# Takes screenshots until the named check passes, for up to 60 s.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 300); do
    if import -window "$id" "$shot" 2>/dev/null && "$@"; then return 0; fi
    sleep 0.2
  done
  cp "$shot" "/tmp/game_menu_test_failed.png" 2>/dev/null || true
  echo "never saw $what (last screenshot: /tmp/game_menu_test_failed.png)" >&2
  exit 1
}

menu_shown() { shows 100 100 "$build/pic/menu/hanbetu.bmp" && shows 100 300 "$build/pic/menu/kioku.bmp"; }
ordering_lit() { shows 100 100 "$build/pic/menu/hanbetuc.bmp" && shows 325 100 "$build/pic/menu/man1.bmp"; }
menu_left() { ! shows 100 100 "$build/pic/menu/hanbetuc.bmp"; }
# The cells of the 9 x 9 grid that differ from the background, as "column
# row" lines, but for those beneath the trial times and the one under the
# mouse (whose number the starting click may have found, and framed).
board_cells() {
  convert "$shot" "$build/pic/background.bmp" -compose difference -composite \
    -colorspace gray -scale '12x9!' -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9.]*\).*/\1 \2 \3/p' |
    awk '$1 < 9 && !($1 == 8 && $2 >= 7) && !($1 == 3 && $2 == 2) && $3 > 6 { print $1, $2 }'
}
numbers=()
for n in $(seq 15); do numbers+=("$build/number/$n.bmp"); done
# The number (1 to 15) whose picture the 50 x 50 cell at column $1, row $2
# shows, or nothing.
number_in_cell() {
  convert "$shot" -crop "50x50+$(($1 * 50))+$(($2 * 50))" +repage -write mpr:cell +delete \
    "${numbers[@]}" null: mpr:cell -compose difference -layers composite \
    -colorspace gray -threshold 4% -format '%[fx:int(mean*w*h+0.5)]\n' info: |
    awk '$1 < 50 { print NR; exit }'
}
# The board: every cell that differs from the background shows a number
# picture, each number once, 12 to 15 of them (of the 15, up to three may lie
# in the cells board_cells leaves out).
board_shown() {
  local column row n found=()
  ! shows 100 100 "$build/pic/menu/hanbetu.bmp" || return 1
  while read -r column row; do
    n=$(number_in_cell "$column" "$row")
    [ -n "$n" ] || return 1
    found+=("$n")
  done < <(board_cells)
  [ "${#found[@]}" -ge 12 ] && [ "${#found[@]}" -le 15 ] &&
    [ "$(printf '%s\n' "${found[@]}" | sort -u | wc -l)" = "${#found[@]}" ]
}

wait_until "the menu" menu_shown
xdotool mousemove --window "$id" 150 125
wait_until "the ordering button lit with its figure" ordering_lit
# The game looks at the button once a frame: it is held until the menu
# has given way, however long a frame takes.
xdotool mousedown 1
wait_until "the menu giving way to the ordering test" menu_left
xdotool mouseup 1
wait_until "the ordering test's board" board_shown

xdotool keydown Escape
wait_for_exit "$pid" 60
xdotool keyup Escape
if [ "$EXIT_RC" != "0" ]; then
  echo "Escape ended the game with '$EXIT_RC', expected 0" >&2
  cat "$work/out.txt" >&2
  exit 1
fi
echo "game menu test passed"
