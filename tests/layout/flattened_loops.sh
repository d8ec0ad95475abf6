#!/usr/bin/env bash
# Checks that the pixel loops of the image, transform and flat-colour
# kernels are flattened in an optimised build: their objects (the choosing
# files and the files of each vector width) define none of the loops'
# helpers out of line, since a helper left out of line is called once a
# pixel or a row:
# - no lambda of a loop;
# - no function of the pixel rules, loads, stores and pairs (pixelrule,
#   pixelaccess, pixelpairs);
# - none of the kernels' own per-pixel and per-row helpers.
# Prints one line per helper found and exits with 1 when there is any.
# usage: flattened_loops.sh BUILD_FOLDER
set -u
build=${1:?usage: flattened_loops.sh BUILD_FOLDER}
broken=0

mapfile -d '' objects < <(find "$build" \( -name 'image_kernel_select.cpp.o' -o -name 'image_kernel_w[0-9][0-9].cpp.o' \
  -o -name 'transform_kernel_select.cpp.o' -o -name 'transform_s*_w[0-9][0-9].cpp.o' -o -name 'flat_kernels.cpp.o' \
  -o -name 'flat_kernel_w[0-9][0-9].cpp.o' \) -print0 2>/dev/null)
if [[ ${#objects[@]} -eq 0 ]]; then
  echo "$build: no object of the kernels' loops"
  exit 2
fi
# A loop's lambda is named after the loop: "...Loop<...>(...)::{lambda(".
helpers='^(pixelrule|pixelaccess|pixelpairs)::|::(RowsAt|OnePixel|Run|SpanPixels|RuleOf|RuleIn)[<(]'
helpers+='|^([a-z]+ )?(imagekernel|transformkernel|flatkernel)::.*\)( const)?::\{lambda'
for object in "${objects[@]}"; do
  while read -r name; do
    echo "$object: $name is out of line"
    broken=1
  done < <(nm -C --defined-only "$object" | awk '$2 ~ /^[TWt]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' | grep -E "$helpers")
done
exit $broken
