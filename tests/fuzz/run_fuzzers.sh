#!/usr/bin/env bash
# Runs the harnesses of a fuzzing build (see fuzz.cmake).
#
#   run_fuzzers.sh replay BUILD NAME
#       runs every seed and regression of one harness once (ctest does this);
#       a harness that ends before libFuzzer reports its runs done (one that
#       could not start and left quietly) fails
#   run_fuzzers.sh explore BUILD SECONDS JOBS [NAME...]
#       lets each harness (all by default) explore for SECONDS from its seeds
#       and regressions, JOBS harnesses at a time.  What a harness learns stays
#       in BUILD/fuzz/corpus/NAME, its log in BUILD/fuzz/logs/NAME.log, and any
#       input that breaks it in BUILD/fuzz/findings/NAME/ (inputs that took
#       over ten seconds are kept there too, as slow-unit-*, but a picture at
#       the pixel limit takes that long under the sanitizers: only an input
#       over the 60-second timeout is a finding).  Prints executions, edges
#       and findings of each, and fails when anything was found.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
mode="$1"
build="$(cd "$2" && pwd)"
export LSAN_OPTIONS="suppressions=$here/../lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

corpora() {
  local name="$1"
  echo "$build/fuzz/seeds/$name"
  if [ -d "$here/regressions/$name" ]; then echo "$here/regressions/$name"; fi
}

case "$mode" in
  replay)
    name="$3"
    mapfile -t dirs < <(corpora "$name")
    mkdir -p "$build/fuzz/findings/$name"
    log="$(mktemp)"
    trap 'rm -f "$log"' EXIT
    status=0
    "$build/fuzz/fuzz_$name" -runs=0 -timeout=60 -artifact_prefix="$build/fuzz/findings/$name/" "${dirs[@]}" 2>&1 |
      tee "$log" || status=$?
    if [ "$status" -ne 0 ]; then exit "$status"; fi
    if ! grep -q '^Done [0-9]* runs' "$log"; then
      echo "run_fuzzers.sh: fuzz_$name ended without running its inputs" >&2
      exit 1
    fi
    ;;
  explore)
    seconds="$3"
    jobs="$4"
    shift 4
    names=("$@")
    if [ ${#names[@]} -eq 0 ]; then
      for program in "$build"/fuzz/fuzz_*; do names+=("${program##*/fuzz_}"); done
    fi
    mkdir -p "$build/fuzz/logs"
    run_one() {
      local name="$1"
      mkdir -p "$build/fuzz/corpus/$name" "$build/fuzz/findings/$name"
      mapfile -t dirs < <(corpora "$name")
      "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=3072 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz/findings/$name/" \
        "$build/fuzz/corpus/$name" "${dirs[@]}" > "$build/fuzz/logs/$name.log" 2>&1 || true
    }
    export -f run_one corpora
    export build seconds here
    printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
    found=0
    printf '%-16s %14s %8s %9s\n' harness executions edges findings
    for name in "${names[@]}"; do
      log="$build/fuzz/logs/$name.log"
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
      edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
      findings=$(find "$build/fuzz/findings/$name" -type f ! -name 'slow-unit-*' | wc -l)
      printf '%-16s %14s %8s %9s\n' "$name" "${runs:-?}" "${edges:-?}" "$findings"
      if [ "$findings" -ne 0 ]; then found=1; fi
    done
    exit "$found"
    ;;
  *)
    echo "usage: $0 replay BUILD NAME | explore BUILD SECONDS JOBS [NAME...]" >&2
    exit 2
    ;;
esac
