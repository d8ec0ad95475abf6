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
  mkdir -p "$work/tree/engine/graphics/ddraw" "$work/tree/engine/graphics/d3d" "$work/tree/engine/graphics/software" \
    "$work/tree/engine/graphics/software_draw"
  printf '#include <vector>\n#include "engine/engine.h"\n#include "game/board.h"\n' > "$work/tree/game/board.cpp"
  printf '#pragma once\n' > "$work/tree/game/board.h"
  printf '#include <png.h>\n#include "platform/surface.h"\n' > "$work/tree/engine/graphics/loader.cpp"
  printf '#include "platform/surface.h"\n' > "$work/tree/platform/display/surface.cpp"
  printf '#include "platform/testing/clock_testing.h"\n' > "$work/tree/platform/testing/manual_clock.cpp"
  # The back ends include the graphics core, the shared folder and their own files.
  printf '#include "engine/graphics/ddraw/ddraw_device.h"\n#include "engine/graphics/software_draw/image_frame.h"\n' \
    > "$work/tree/engine/graphics/ddraw/slots.cpp"
  printf '#include "engine/graphics/d3d_services.h"\n#include "engine/graphics/software_draw/ddraw_state.h"\n' \
    > "$work/tree/engine/graphics/d3d/shapes.cpp"
  printf '#include "engine/graphics/software/flat_kernels.h"\n#include "engine/graphics/ddraw_services.h"\n' \
    > "$work/tree/engine/graphics/software/lines.cpp"
  printf '#include "engine/graphics/software_draw/ddraw_state.h"\n' > "$work/tree/engine/graphics/software_draw/frame.h"
  printf '#include "engine/graphics/software/lines.h"\n' > "$work/tree/engine/graphics/screen.cpp"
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
engine/graphics/ddraw/slots.cpp|"engine/graphics/software/flat_kernels.h"
engine/graphics/ddraw/slots.cpp|"engine/graphics/d3d/d3d_state.h"
engine/graphics/d3d/shapes.cpp|"engine/graphics/ddraw/ddraw_lists.h"
engine/graphics/d3d/shapes.cpp|"engine/graphics/software/frame_writers.h"
engine/graphics/software/lines.cpp|"engine/graphics/ddraw/ddraw_device.h"
engine/graphics/software/lines.cpp|"engine/graphics/d3d/d3d_renderer.h"
engine/graphics/software_draw/frame.h|"engine/graphics/ddraw/ddraw_device.h"
engine/graphics/software_draw/frame.h|"engine/graphics/software/flat_kernels.h"
platform/stray.cpp|<vector>
platform/stray_wide.inc|<vector>
ROWS

exit $failed
