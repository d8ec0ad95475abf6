#!/usr/bin/env bash
# The compile times of a build from its .ninja_log: the summed time of the
# latest build of each output and the slowest outputs.  Usage:
# compile_times.sh BUILD_DIR [COUNT]
set -euo pipefail
log="${1:?build directory}/.ninja_log"
count="${2:-10}"
if [[ ! -f "$log" ]]; then
  echo "compile_times: no $log" >&2
  exit 1
fi
# Later lines for an output replace earlier ones, so each output counts once,
# with its latest build (a rebuild after a ccache hit shows the hit's time).
# A command with several outputs (the game's pictures) has one line per
# output with the same start, end and command hash: it counts once, under
# its first output.
times="$(awk -F'\t' '!/^#/ { s[$4] = $1; e[$4] = $2; h[$4] = $5 }
  END {
    for (o in s) {
      step = s[o] "\t" e[o] "\t" h[o]
      if (!(step in first) || o < first[step]) first[step] = o
    }
    for (step in first) { split(step, f, "\t"); printf "%.1f\t%s\n", (f[2] - f[1]) / 1000, first[step] }
  }' "$log" | sort -t$'\t' -k1,1nr)"
awk -F'\t' '{ t += $1; n++ } END { printf "compile times from .ninja_log: %d steps, %.1f s summed\n", n, t }' <<<"$times"
head -n "$count" <<<"$times" | awk -F'\t' '{ printf "%8.1f s  %s\n", $1, $2 }'
