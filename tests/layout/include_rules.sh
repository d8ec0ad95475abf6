#!/usr/bin/env bash
# Checks the include rules of the tree under the given source folder:
# - a game file includes engine/engine.h and the game's own headers, and
#   nothing else of the tree or of the libraries below the platform;
# - no engine file includes a library the platform wraps (SDL2, FFmpeg,
#   FreeType, fontconfig, X11, mpg123);
# - no engine or platform file outside platform/testing includes a test
#   header of the platform (platform/testing/), which programs do not link;
# - no back end of the graphics (engine/graphics/ddraw, d3d, software)
#   includes another, and what they share (engine/graphics/software_draw)
#   includes none of them: they meet in the graphics core and the shared
#   folder;
# - the platform's top folder holds its interfaces (headers) only: what
#   implements them lives in the folder named for it.
# Prints one line per broken rule and exits with 1 when there is any.
set -u
root=${1:?usage: include_rules.sh SOURCE_FOLDER}
cd "$root" || exit 2

wrapped='SDL2?/|SDL\.h|SDL_|libav[a-z]*/|libsw[a-z]*/|ft2build\.h|freetype/|fontconfig/|X11/|mpg123\.h'
broken=0

# Every include of the files found by `find $@`: "file:line:target" with the
# target in its quotes or angle brackets.
includes() {
  find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 |
    xargs -0 -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"]).*/\1:\2/'
}

report() {
  echo "$1: $2"
  broken=1
}

while IFS= read -r line; do
  where=${line%:*}
  target=${line##*:}
  case $target in
    '"engine/engine.h"') ;;
    \"game/*) [[ $target == *..* ]] && report "$where" "a game file includes $target" ;;
    \"*) report "$where" "a game file includes $target: the game includes engine/engine.h and its own headers only" ;;
    *) [[ $target =~ ^\<($wrapped) ]] && report "$where" "a game file includes $target" ;;
  esac
done < <(includes game)

while IFS= read -r line; do
  where=${line%:*}
  target=${line##*:}
  [[ $target =~ ^\<($wrapped) ]] && report "$where" "an engine file includes $target, which only the platform may use"
done < <(includes engine)

while IFS= read -r line; do
  where=${line%:*}
  target=${line##*:}
  [[ $where == platform/testing/* ]] && continue
  [[ $target == '"platform/testing/'* ]] && report "$where" "$target is a test header: only tests include it"
done < <(includes engine platform)

backends='ddraw|d3d|software'
while IFS= read -r line; do
  where=${line%:*}
  target=${line##*:}
  [[ $where =~ ^engine/graphics/([a-z0-9_]+)/ ]] || continue
  from=${BASH_REMATCH[1]}
  [[ $target =~ ^\"engine/graphics/($backends)/ ]] || continue
  to=${BASH_REMATCH[1]}
  [[ $from == "$to" ]] && continue
  if [[ $from =~ ^($backends)$ ]]; then
    report "$where" "the $from back end includes $target of the $to back end: what both use belongs in engine/graphics or software_draw"
  elif [[ $from == software_draw ]]; then
    report "$where" "the shared software_draw includes $target of the $to back end"
  fi
done < <(includes engine/graphics)

while IFS= read -r -d '' file; do
  report "$file" "a source at the platform's top: it belongs in the folder of what it implements"
done < <(find platform -maxdepth 1 -type f ! -name '*.h' -print0)

exit $broken
