#!/usr/bin/env bash
# Checks that the code a file of one vector width (platform/pixel/
# vector_unit.h) compiles for its instruction set runs only where that width
# runs:
# - every function that the object of such a file (*_w16.cpp.o, *_w32.cpp.o,
#   *_w64.cpp.o under the build folder) defines for the linker, global or
#   weak, lives in a namespace of its width (w16, w32, w64, or the width's
#   vectors pixelvec16, 32, 64): an inline function or template the object
#   shares by name with another width or with the rest of the program could
#   be the copy the linker keeps for all of them;
# - given a program, every function of it with an instruction of AVX or
#   later (VEX or EVEX encoded) lives in a namespace of 32 or 64 bytes.
# Prints one line per function out of place and exits with 1 when there is
# any.
# usage: width_units.sh BUILD_FOLDER [PROGRAM]
set -u
build=${1:?usage: width_units.sh BUILD_FOLDER [PROGRAM]}
program=${2:-}
broken=0

# The namespaces of a mangled name's leading nested name, one a line
# ("_ZN11imagekernel3w1610WideLoopI..." gives imagekernel, w16, WideLoop);
# for a local entity (a lambda of a function, "_ZZN..."), those of the
# function it belongs to, which no other width shares.
names_of() {
  perl -ne '
    chomp;
    my $m = $_;
    if ($m =~ s/^_ZZ?N[rVK]*//) {
      my @names;
      while ($m =~ s/^(\d+)//) { push @names, substr($m, 0, $1); $m = substr($m, $1); }
      print join(" ", @names), "\n";
    } else {
      print "\n";
    }'
}

mapfile -d '' objects < <(find "$build" -name '*_w[0-9][0-9].cpp.o' -print0 2>/dev/null)
if [[ ${#objects[@]} -eq 0 ]]; then
  echo "$build: no object of a file of one vector width"
  exit 2
fi
for object in "${objects[@]}"; do
  width=$(sed -E 's/.*_w([0-9]+)\.cpp\.o$/\1/' <<<"$object")
  mapfile -t symbols < <(nm --defined-only "$object" | awk '$2 ~ /^[TWi]$/ { print $3 }')
  [[ ${#symbols[@]} -eq 0 ]] && continue
  mapfile -t scopes < <(printf '%s\n' "${symbols[@]}" | names_of)
  for i in "${!symbols[@]}"; do
    [[ " ${scopes[$i]} " =~ \ (w$width|pixelvec$width)\  ]] && continue
    echo "$object: $(c++filt <<<"${symbols[$i]}") is not in a namespace of its width ($width bytes)"
    broken=1
  done
done

if [[ -n $program ]]; then
  # Every function with an AVX instruction, mangled.
  mapfile -t wide < <(objdump -d --no-show-raw-insn "$program" | awk '
    /^[0-9a-f]+ <.*>:$/ { name = $2; sub(/^</, "", name); sub(/>:$/, "", name); next }
    name != "" && $0 ~ /^ +[0-9a-f]+:\t(v[a-z0-9]+|k[a-z]+[bwdq]) / { print name; name = "" }')
  if [[ ${#wide[@]} -gt 0 ]]; then
    mapfile -t scopes < <(printf '%s\n' "${wide[@]}" | names_of)
    for i in "${!wide[@]}"; do
      [[ " ${scopes[$i]} " =~ \ (w32|w64|pixelvec32|pixelvec64)\  ]] && continue
      echo "$program: $(c++filt <<<"${wide[$i]}") has AVX instructions outside a namespace of 32 or 64 bytes"
      broken=1
    done
  fi
fi

exit $broken
