#!/usr/bin/env bash
# Runs the libFuzzer harnesses of build-fuzz/ (or of the tree FUZZ_BUILD names) side by
# side, each for SECONDS seconds (default 20), from the seed corpus in fuzz/corpus/<name>/
# plus what earlier runs found (<tree>/corpus/<name>/). Prints the executions of each and
# ends non-zero when one found an input that breaks its property (kept in
# <tree>/artifacts/, its log in <tree>/logs/).
#   scripts/fuzz.sh [SECONDS] [NAME ...]     NAME: numread keyfile key_decoder kintab
#                                             formula units material_text material_names
#                                             batch
set -uo pipefail
cd "$(dirname "$0")/.."
tree=${FUZZ_BUILD:-build-fuzz}
seconds=${1:-20}
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(numread keyfile key_decoder kintab formula units material_text material_names batch)

mkdir -p $tree/artifacts $tree/logs
pids=()
for n in "${names[@]}"; do
  bin=$tree/fuzz/fuzz_$n
  if [ ! -x "$bin" ]; then
    echo "fuzz $n: $bin is not built (cmake --build build-fuzz --target fuzzers)" >&2
    exit 2
  fi
  mkdir -p "$tree/corpus/$n"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$tree/artifacts/$n-" "$tree/corpus/$n" "fuzz/corpus/$n" \
    >"$tree/logs/$n.log" 2>&1 &
  pids+=($!)
done

passed=0 failed=0
for i in "${!names[@]}"; do
  n=${names[$i]}
  wait "${pids[$i]}"
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$tree/logs/$n.log" | grep -o '[0-9]*$')
  if [ "$status" -eq 0 ]; then
    echo "fuzz $n: ${runs:-?} executions in ${seconds} s, clean"
    passed=$((passed + 1))
  else
    echo "fuzz $n: FAILED (status $status) after ${runs:-?} executions; see $tree/logs/$n.log" >&2
    grep -E 'property failed|ERROR:|SUMMARY|Test unit written' "$tree/logs/$n.log" | head -5 >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
