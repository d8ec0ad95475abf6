#!/usr/bin/env bash
# The width-unit check over small builds: objects of files of one width
# whose functions live in their width's namespace pass, and each row below
# (the source of a file of 32-byte vectors) is refused with a line naming
# the function out of place; so is a program with an AVX function outside
# those namespaces.
set -u
check=${1:?usage: width_units_test.sh WIDTH_UNITS_SCRIPT CXX}
cxx=${2:?usage: width_units_test.sh WIDTH_UNITS_SCRIPT CXX}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# `source` compiled as the file of one width `width` into a build folder.
build_unit() {
  local width=$1 source=$2 flags=()
  [[ $width == 32 ]] && flags=(-mavx2)
  rm -rf "$work/build"
  mkdir -p "$work/build/CMakeFiles"
  printf '%s\n' "$source" > "$work/unit_w$width.cpp"
  "$cxx" -std=c++20 -O2 "${flags[@]}" -c "$work/unit_w$width.cpp" -o "$work/build/CMakeFiles/unit_w$width.cpp.o"
}

good='namespace family::w32 {
inline int Twice(int x) { return 2 * x; }
[[gnu::noinline]] int Wide(int x) { return Twice(x); }
template <int N> [[gnu::noinline]] int Scaled(int x) { return N * x; }
int Both(int x) { return Wide(x) + Scaled<3>(x); }
}  // namespace family::w32
namespace {
[[gnu::noinline]] int Local(int x) { return x + 1; }
}  // namespace
namespace pixelvec32 {
int Vectors(int x) { return Local(x); }
}  // namespace pixelvec32'
build_unit 32 "$good"
if ! out=$(bash "$check" "$work/build"); then
  echo "objects whose functions live in their width's namespace were refused: $out"
  failed=1
fi

while IFS='|' read -r name source; do
  build_unit 32 "$source"
  if out=$(bash "$check" "$work/build"); then
    echo "not refused: $source"
    failed=1
  elif [[ $out != *"$name"* ]]; then
    echo "refused without naming $name: $out"
    failed=1
  fi
done <<'ROWS'
Shared|[[gnu::noinline]] inline int Shared(int x) { return 3 * x; } namespace family::w32 { int Wide(int x) { return Shared(x); } }
family::Loop<2>|namespace family { template <int N> [[gnu::noinline]] int Loop(int x) { return N * x; } namespace w32 { int Wide(int x) { return Loop<2>(x); } } }
family::w16::Narrow|namespace family::w16 { int Narrow(int x) { return x; } }
pixelvec16::Add|namespace pixelvec16 { int Add(int x) { return x + 1; } }
ROWS

# A program with AVX in a function of no width.
printf '%s\n' '__attribute__((target("avx2"))) void Spread(int* p) { for (int i = 0; i < 64; ++i) p[i] += i; }' \
  'int main() { int a[64] = {}; Spread(a); return a[3] == 3 ? 0 : 1; }' > "$work/program.cpp"
build_unit 32 "$good"
if "$cxx" -O2 "$work/program.cpp" -o "$work/program"; then
  if out=$(bash "$check" "$work/build" "$work/program"); then
    echo "not refused: a program with AVX in Spread"
    failed=1
  elif [[ $out != *"Spread"* ]]; then
    echo "refused without naming Spread: $out"
    failed=1
  fi
else
  echo "the program of the test did not build"
  failed=1
fi

exit $failed
