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
times="$(awk -F'\t' '!/^#/ { s[$4] = ($2 - $1) / 1000 } END { for (o in s) printf "%.1f\t%s\n", s[o], o }' "$log" | sort -t$'\t' -k1,1nr)"
awk -F'\t' '{ t += $1; n++ } END { printf "compile times from .ninja_log: %d outputs, %.1f s summed\n", n, t }' <<<"$times"
head -n "$count" <<<"$times" | awk -F'\t' '{ printf "%8.1f s  %s\n", $1, $2 }'
