#!/usr/bin/env bash
# Without a display the real program ends within a few seconds (of its own:
# the time it waits for a processor on a busy machine aside) with a
# non-zero status and says so in one line on stderr, and says nothing else:
# with no DISPLAY at all (with and without a runtime folder) and with a
# DISPLAY naming an X server that is not running.  Asked by name for SDL's
# off-screen driver, it still starts and opens its window there.
# Usage: no_display_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
game=$1
build=$2
message='run it in an X11 or Wayland session'

make_work_folder
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
# Beside its pictures, so that once started it runs on.
cd "$build/bin"

# An X display number that no server holds (far above those Xvfb picks).
free_display() {
  local n
  for n in $(seq 600 699); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then echo ":$n"; return 0; fi
  done
  echo "no free display number" >&2
  return 1
}

# Waits up to 60 s for process $1 (a child of this shell) to end; sets
# EXIT_RC as wait_for_exit does, and OWN_MS to the milliseconds it took less
# those it spent ready to run but waiting for a processor, which a busy
# machine adds to any program (its main thread's count, where the kernel
# keeps one).
wait_for_exit_timed() {
  local pid=$1 start=${EPOCHREALTIME/./} waited=0 delay
  EXIT_RC=timeout
  for _ in $(seq 1200); do
    if read -r _ delay _ 2>/dev/null <"/proc/$pid/schedstat"; then waited=$delay; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      EXIT_RC=0
      wait "$pid" || EXIT_RC=$?
      OWN_MS=$(((${EPOCHREALTIME/./} - start) / 1000 - waited / 1000000))
      return 0
    fi
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
}

expect_no_display() {
  local what=$1
  shift
  env "$@" "$game" >/dev/null 2>"$work/err.txt" &
  pid=$!
  wait_for_exit_timed "$pid"
  if [ "$EXIT_RC" = "timeout" ] || [ "$EXIT_RC" = "0" ] || [ "$OWN_MS" -gt 5000 ]; then
    echo "$what: the program ended with '$EXIT_RC' after ${OWN_MS:-more than 60000} ms of its own, expected a non-zero status within 5 s" >&2
    exit 1
  fi
  if [ "$(grep -c "$message" "$work/err.txt")" != "1" ] || [ "$(wc -l <"$work/err.txt")" != "1" ]; then
    echo "$what: stderr is not the one line saying that there is no display:" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
}

expect_no_display "without DISPLAY"
expect_no_display "without DISPLAY or a runtime folder" -u XDG_RUNTIME_DIR
expect_no_display "with a DISPLAY of no server" DISPLAY="$(free_display)"

# The window opened: the single-instance lock is taken right after it.
SDL_VIDEODRIVER=offscreen "$game" >/dev/null 2>"$work/err.txt" &
pid=$!
for _ in $(seq 600); do
  if compgen -G "$work/*.lock" >/dev/null || ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! compgen -G "$work/*.lock" >/dev/null || ! kill -0 "$pid" 2>/dev/null; then
  echo "with SDL_VIDEODRIVER=offscreen the program did not start:" >&2
  cat "$work/err.txt" >&2
  exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "no display test passed"
