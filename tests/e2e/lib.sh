# Shared steps of the end-to-end tests: a private X server, waiting for the
# game's window, and cleaning up.
set -euo pipefail

# Its screen is $1 ("WxHxDEPTH"), 1024x768x24 when not given; further
# arguments go to Xvfb.  The server may take up to 60 s to start on a busy
# machine.
start_x_server() {
  # Xvfb picks a free display number itself and writes it to the pipe once
  # it listens, so runs side by side never share a server.  It never resets:
  # an X server whose last client leaves resets itself unless told not to,
  # and a client that connects meanwhile (the next program a test starts
  # after the last one ended) is cut off.
  local numfile screen=${1:-1024x768x24}
  shift || true
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$numfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 600); do
    if [ -s "$numfile" ]; then
      export DISPLAY=":$(tr -d '[:space:]' <"$numfile")"
      rm -f "$numfile"
      return 0
    fi
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  rm -f "$numfile"
  echo "cannot start Xvfb" >&2
  return 1
}

stop_x_server() {
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
}

# Ends every program this script started in the background and that still
# runs (the program under test, a window manager, another client), then the
# X server.  They are killed outright and waited for before the server goes:
# a program that waits on the server (a window being destroyed) takes no
# notice of SIGTERM, and once the server is gone Xlib's wait turns into a
# busy loop that outlives the test.
stop_everything() {
  local job
  for job in $(jobs -p); do
    if [ "$job" != "${XVFB_PID:-}" ]; then
      kill -9 "$job" 2>/dev/null || true
      wait "$job" 2>/dev/null || true
    fi
  done
  stop_x_server
}

# Starts openbox on the X server, sets WM_PID, and waits up to 120 s until
# it manages windows (it names its own window on the root).  The cases
# under a window manager need it; the set-up installs it.
start_openbox() {
  if ! command -v openbox >/dev/null 2>&1; then
    echo "openbox is missing (Debian package openbox)" >&2
    return 1
  fi
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 1200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
    sleep 0.1
  done
  echo "openbox did not come to manage windows" >&2
  return 1
}

# Prints the id of the visible window whose name matches $1, waiting up to
# 120 s: generous for a sanitizer build on a busy machine.
wait_for_window() {
  local id
  for _ in $(seq 1200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "no window named '$1' appeared" >&2
  return 1
}

# Waits up to $2 seconds for process $1 (a child of this shell) to end and
# sets EXIT_RC to its exit code, or to "timeout".
wait_for_exit() {
  local pid=$1 seconds=$2
  EXIT_RC=timeout
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      EXIT_RC=0
      wait "$pid" || EXIT_RC=$?
      return 0
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

# Makes a fresh work folder $work, which also holds the runtime folder (where
# the single-instance lock lives); at exit every program still running, the
# X server and the folder go.
make_work_folder() {
  work=$(mktemp -d)
  trap 'stop_everything; rm -rf "$work"' EXIT
  export XDG_RUNTIME_DIR="$work"
}

# Starts a probe program (with any further arguments) in a fresh work folder
# (the current directory from then on) under its own X server and waits for
# its window; sets work, pid and id.  The probe's output goes to
# $work/out.txt.
start_probe() {
  local probe=$1 name=$2
  shift 2
  make_work_folder
  start_x_server
  cd "$work"
  "$probe" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  if ! id=$(wait_for_window "$name"); then
    # What the probe said, so that a window that never came can be told apart.
    if kill -0 "$pid" 2>/dev/null; then echo "the probe is still running" >&2; else echo "the probe has ended" >&2; fi
    cat "$work/out.txt" "$work/err.txt" >&2 || true
    exit 1
  fi
}

# Waits up to 120 s for the probe to print "shown" (its first frame is up).
wait_until_shown() {
  for _ in $(seq 1200); do
    if grep -qx shown "$work/out.txt"; then return 0; fi
    sleep 0.1
  done
  echo "the probe never showed a frame; it said:" >&2
  cat "$work/out.txt" "$work/err.txt" >&2
  exit 1
}

# Writes the frame that probe $1 (with any further arguments) draws on the
# headless host to $2 (a PPM), for a comparison with the real window.  It
# runs in a folder of its own, with a lock of its own beside the real probe.
headless_frame() {
  local probe=$1 file=$2 folder="$work/headless"
  shift 2
  mkdir -p "$folder"
  if ! (cd "$folder" && XDG_RUNTIME_DIR="$folder" "$probe" headless "$file" "$@") >"$work/headless.txt" 2>&1 ||
    [ ! -s "$file" ]; then
    echo "the probe drew no frame on the headless host:" >&2
    cat "$work/headless.txt" >&2
    exit 1
  fi
}

# How many pixels of the region $3 ("WxH+X+Y") differ between the pictures
# $1 and $2 by more than a 16-bit screen's channels may on their way to the
# display.
differing_pixels() {
  convert "$1" -crop "$3" +repage "$work/region_a.png"
  convert "$2" -crop "$3" +repage "$work/region_b.png"
  compare -metric AE -fuzz 2% "$work/region_a.png" "$work/region_b.png" null: 2>&1 || true
}
