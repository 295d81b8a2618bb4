#!/usr/bin/env bash
# Runs the libFuzzer harnesses of build-fuzz/ side by side, each for SECONDS seconds
# (default 20), from the seed corpus in fuzz/corpus/<name>/ plus what earlier runs
# found (build-fuzz/corpus/<name>/). Prints the executions of each and ends non-zero
# when one found an input that breaks its property (kept in build-fuzz/artifacts/).
#   scripts/fuzz.sh [SECONDS] [NAME ...]     NAME: numread keyfile key_decoder kintab
#                                             formula units
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(numread keyfile key_decoder kintab formula units)

mkdir -p build-fuzz/artifacts build-fuzz/logs
pids=()
for n in "${names[@]}"; do
  bin=build-fuzz/fuzz/fuzz_$n
  if [ ! -x "$bin" ]; then
    echo "fuzz $n: $bin is not built (cmake --build build-fuzz --target fuzzers)" >&2
    exit 2
  fi
  mkdir -p "build-fuzz/corpus/$n"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="build-fuzz/artifacts/$n-" "build-fuzz/corpus/$n" "fuzz/corpus/$n" \
    >"build-fuzz/logs/$n.log" 2>&1 &
  pids+=($!)
done

passed=0 failed=0
for i in "${!names[@]}"; do
  n=${names[$i]}
  wait "${pids[$i]}"
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/$n.log" | grep -o '[0-9]*$')
  if [ "$status" -eq 0 ]; then
    echo "fuzz $n: ${runs:-?} executions in ${seconds} s, clean"
    passed=$((passed + 1))
  else
    echo "fuzz $n: FAILED (status $status) after ${runs:-?} executions; see build-fuzz/logs/$n.log" >&2
    grep -E 'property failed|ERROR:|SUMMARY|Test unit written' "build-fuzz/logs/$n.log" | head -5 >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
