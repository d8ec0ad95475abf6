#!/usr/bin/env bash
# The test-hook check over small programs: one that defines nothing the
# testing headers declare passes, and each row below (a definition added to
# it) is refused with a line naming the hook.  A tree without testing
# declarations is refused too, so that a broken reading cannot pass.
set -u
check=${1:?usage: testing_symbols_test.sh TESTING_SYMBOLS_SCRIPT CXX}
cxx=${2:?usage: testing_symbols_test.sh TESTING_SYMBOLS_SCRIPT CXX}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

mkdir -p "$work/tree/platform/testing" "$work/include/platform/testing"
cat > "$work/include/platform/testing/probe_testing.h" <<'HEADER'
// A testing interface.
#pragma once

#include <string>

namespace platform::probe {

// Comments, includes and members are not declarations to look for.
void setHook(bool on);
const std::string& hookText(int index);
inline int hookCount() { return 0; }

class Recorder {
 public:
  virtual ~Recorder();
  virtual void seen(int value);
};

}  // namespace platform::probe
HEADER
cp "$work/include/platform/testing/probe_testing.h" "$work/tree/platform/testing/"
# What every program below defines: names beside the hooks, not hooks.
clean='namespace platform::probe { void setHookless(bool) {} int hook(int v) { return v; } }
namespace platform { void setHook(bool) {} }'

# Compiles the clean definitions and `extra` into an object, then checks it.
check_with() {
  printf '#include "platform/testing/probe_testing.h"\n%s\n%s\n' "$clean" "$1" > "$work/program.cpp"
  "$cxx" -std=c++20 -I "$work/include" -c -o "$work/program.o" "$work/program.cpp" || return 2
  bash "$check" "$work/tree" "$work/program.o"
}

if ! out=$(check_with ''); then
  echo "a program without hooks was refused: $out"
  failed=1
fi

while IFS='|' read -r hook definition; do
  if out=$(check_with "$definition"); then
    echo "not refused: $definition"
    failed=1
  elif [[ $out != *"$hook"* ]]; then
    echo "refused without naming $hook: $out"
    failed=1
  fi
done <<'ROWS'
platform::probe::setHook(bool)|namespace platform::probe { void setHook(bool) {} }
platform::probe::hookText|namespace platform::probe { const std::string& hookText(int) { static std::string s; return s; } }
platform::probe::Recorder::seen(int)|namespace platform::probe { Recorder::~Recorder() = default; void Recorder::seen(int) {} }
vtable for platform::probe::Recorder|namespace platform::probe { Recorder::~Recorder() = default; void Recorder::seen(int) {} }
ROWS

rm -rf "$work/tree/platform/testing"/*
if out=$(check_with ''); then
  echo "a tree without testing declarations was not refused"
  failed=1
fi

exit $failed
