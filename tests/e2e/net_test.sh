#!/usr/bin/env bash
# The engine's network layer on the real host: a peer made by bash on
# 127.0.0.1 sends framed chunks that the probe sends back unchanged; once the
# peer has left, the probe fetches a file from a one-shot HTTP server of its
# own on 127.0.0.1 and ends.
# Usage: net_test.sh <game binary> <build directory>
source "$(dirname "$0")/lib.sh"
export LC_ALL=C
build=$2
probe="$build/net_probe"

start_probe "$probe" 'net probe'
out="$work/out.txt"

fail() {
  echo "$1; the probe printed:" >&2
  cat "$out" "$work/err.txt" >&2
  exit 1
}

# Waits up to 60 s for a line of the probe's output that matches $1.
expect_line() {
  for _ in $(seq 600); do
    if grep -qx "$1" "$out"; then return 0; fi
    sleep 0.1
  done
  fail "the probe never printed '$1'"
}

# A 32-bit little-endian length as printf escapes.
le32() {
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}

hex() { od -An -tx1 | tr -d ' \n'; }

expect_line 'listening [0-9]*'
port=$(sed -n 's/^listening //p' "$out")

exec 3<>"/dev/tcp/127.0.0.1/$port"
for payload in hello 'a second, longer chunk' "$(printf 'bytes \x01\xff and Shift-JIS \x82\xa0')"; do
  length=${#payload}
  printf "$(le32 "$length")%s" "$payload" >&3
  got=$(timeout 60 head -c $((length + 4)) <&3 | hex)
  want=$({ printf "$(le32 "$length")"; printf '%s' "$payload"; } | hex)
  [ "$got" = "$want" ] || fail "chunk '$payload' came back as $got, expected $want"
done
exec 3>&-

expect_line 'peer left'
expect_line 'http 0 -1 22'
wait_for_exit "$pid" 60
[ "$EXIT_RC" = "0" ] || fail "the probe ended with '$EXIT_RC', expected 0"
[ "$(cat "$work/fetched.txt")" = "fetched over loopback" ] || fail "fetched.txt holds '$(cat "$work/fetched.txt")'"
echo "net test passed"
