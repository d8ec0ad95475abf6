#!/usr/bin/env bash
# Checks that a program holds none of the test hooks: no symbol it defines
# is a function or class that the test headers declare: those of
# platform/testing/ (the platform_testing library) and the engine's and the
# game's *_testing.h (the engine_testing library), which tests link and the
# program does not.
# Prints one line per symbol found and exits with 1 when there is any.
set -u
root=${1:?usage: testing_symbols.sh SOURCE_FOLDER PROGRAM}
program=${2:?usage: testing_symbols.sh SOURCE_FOLDER PROGRAM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the testing headers declare at namespace scope, as a pattern of a
# demangled symbol: "ns::function(" (or "ns::function[abi:...](") for a
# function, "ns::Class::" and "for ns::Class" (its vtable and type
# information) for a class.
shopt -s nullglob
headers=("$root"/platform/testing/*.h)
while IFS= read -r -d '' header; do headers+=("$header"); done < <(find "$root/engine" "$root/game" -name '*_testing.h' -print0 2>/dev/null)
if ((${#headers[@]} > 0)); then
  awk '
    /^namespace [A-Za-z_:]+ \{/ { ns = $2 "::"; next }
    /^}  \/\/ namespace/ { ns = ""; next }
    /^(class|struct) [A-Za-z_]/ {
      name = $2; sub(/[^A-Za-z0-9_].*/, "", name)
      print ns name "::"; print "for " ns name "( |$)"; next
    }
    /^(namespace|using|typedef|enum|template|#|\/\/)/ { next }
    /^[A-Za-z_][^;{]*[A-Za-z0-9_]\(/ {
      line = $0; sub(/\(.*/, "", line)
      n = split(line, words, /[^A-Za-z0-9_]+/)
      print ns words[n] "[[(]"
    }' "${headers[@]}" | sort -u > "$work/names"
fi
if [[ ! -s $work/names ]]; then
  echo "$root/platform/testing: no declarations found to look for"
  exit 1
fi

if ! nm -C --defined-only "$program" > "$work/symbols"; then
  echo "$program: cannot read its symbols"
  exit 1
fi
found=$(grep -E -f "$work/names" "$work/symbols")
if [[ -n $found ]]; then
  sed "s|^|$program holds a test hook: |" <<< "$found"
  exit 1
fi
exit 0
