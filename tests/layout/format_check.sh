#!/usr/bin/env bash
# Fails when a C++ source of the project differs from the layout that
# .clang-format describes, and lists the files that do.
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root"
mapfile -d '' files < <(find engine platform game tests bench tools \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' -o -name '*.c' \) -print0 | sort -z)
clang-format --dry-run -Werror "${files[@]}"
echo "${#files[@]} files match .clang-format"
