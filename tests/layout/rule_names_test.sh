#!/usr/bin/env bash
# The rule-name check over small trees: a tree that names the library's
# rules as the library does passes, and each row below (a file and the
# lines it adds) is refused with a line naming that file.
set -u
check=${1:?usage: rule_names_test.sh RULE_NAMES_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A library with two rules and a family that uses them by their names.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/platform/pixel" "$work/tree/engine/graphics/software" "$work/tree/tests"
  cat > "$work/tree/platform/pixel/blend_rules.h" <<'EOF'
namespace blend {

struct NoMod {};
template <class L, class M>
struct AlphaTable : RuleTraits<M> {};
template <class L, class Op, class M>
struct SatTable : RuleTraits<M> {};

}  // namespace blend
EOF
  cat > "$work/tree/engine/graphics/software/flat_kernels.cpp" <<'EOF'
using namespace blend;
using blend::AlphaTable;
using Rows = std::vector<int>;
template <class L>
using TableFor = typename L::Table;
constexpr Row kRows[] = {RULE(AlphaTable, NoMod), RULE(SatTable, AddOp, NoMod)};
EOF
}

make_tree
if ! out=$(bash "$check" "$work/tree"); then
  echo "a tree that names the rules as the library does was refused: $out"
  failed=1
fi

while IFS='|' read -r file text; do
  make_tree
  mkdir -p "$(dirname "$work/tree/$file")"
  printf '%b\n' "$text" >> "$work/tree/$file"
  if out=$(bash "$check" "$work/tree"); then
    echo "not refused: $file with: $text"
    failed=1
  elif [[ $out != *"$file:"* ]]; then
    echo "refused without naming $file: $out"
    failed=1
  fi
done <<'ROWS'
engine/graphics/software/flat_kernels.cpp|template <class L>\nusing TableAlpha = blend::AlphaTable<L, blend::NoMod>;
engine/graphics/software/flat_kernels.cpp|template <class L>\nusing AddTable =\n    blend::SatTable<L, AddOp, NoMod>;
engine/graphics/software/flat_kernels.cpp|using Mod = ::blend::NoMod;
engine/graphics/software/flat_kernels.cpp|template <class L>\nusing TableAlpha = AlphaTable<L, NoMod>;
engine/graphics/ddraw/image_kernel_select.cpp|template <class L>\nusing AddPlane = SatTable<L, AddOp, NoMod>;
engine/graphics/software/flat_kernel_wide.inc|using Plain = NoMod;
platform/device3d/device3d_rules.h|template <class L> using Blend = blend::AlphaTable<L, blend::NoMod>;
tests/rules_test.cpp|template <class L>\nusing T = typename blend::AlphaTable<L, NoMod>;
ROWS

exit $failed
