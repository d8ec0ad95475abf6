#!/usr/bin/env bash
# The include check over small trees: a tree that keeps the rules passes,
# and each row below (a file and the one include it adds) is refused with a
# line naming that file.
set -u
check=${1:?usage: include_rules_test.sh INCLUDE_RULES_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A tree whose files keep every rule.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/game" "$work/tree/engine/graphics" "$work/tree/platform/testing" "$work/tree/platform/display"
  printf '#include <vector>\n#include "engine/engine.h"\n#include "game/board.h"\n' > "$work/tree/game/board.cpp"
  printf '#pragma once\n' > "$work/tree/game/board.h"
  printf '#include <png.h>\n#include "platform/surface.h"\n' > "$work/tree/engine/graphics/loader.cpp"
  printf '#include "platform/surface.h"\n' > "$work/tree/platform/display/surface.cpp"
  printf '#include "platform/testing/clock_testing.h"\n' > "$work/tree/platform/testing/manual_clock.cpp"
}

make_tree
if ! out=$(bash "$check" "$work/tree"); then
  echo "a tree that keeps the rules was refused: $out"
  failed=1
fi

while IFS='|' read -r file include; do
  make_tree
  mkdir -p "$(dirname "$work/tree/$file")"
  printf '#include %s\n' "$include" >> "$work/tree/$file"
  if out=$(bash "$check" "$work/tree"); then
    echo "not refused: $file including $include"
    failed=1
  elif [[ $out != *"$file:"* ]]; then
    echo "refused without naming $file: $out"
    failed=1
  fi
done <<'ROWS'
game/board.cpp|"engine/graphics/draw_state.h"
game/board.h|"platform/process.h"
game/board.cpp|"../engine/graphics/draw_state.h"
game/board.cpp|<SDL2/SDL.h>
engine/graphics/loader.cpp|<SDL2/SDL.h>
engine/graphics/loader.cpp|<libavcodec/avcodec.h>
engine/graphics/loader.cpp|<ft2build.h>
engine/graphics/loader.cpp|"platform/testing/fault_testing.h"
platform/display/surface.cpp|"platform/testing/device3d_testing.h"
platform/stray.cpp|<vector>
platform/stray_wide.inc|<vector>
ROWS

exit $failed
