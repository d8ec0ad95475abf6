#!/usr/bin/env bash
# Fails when a C++ source of the project differs from the layout that
# .clang-format describes, and lists the files that do.
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root"
mapfile -d '' files < <(find engine platform game tests bench tools \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' -o -name '*.c' \) -print0 | sort -z)
# Without files clang-format would read standard input and pass.
if [ "${#files[@]}" -eq 0 ]; then
  echo "no C++ sources under $PWD" >&2
  exit 1
fi
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} files match .clang-format"
