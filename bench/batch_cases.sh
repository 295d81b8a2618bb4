#!/usr/bin/env bash
# Writes N three-layer stack cases for `ravost batch` (default 1,000,000): C-12 at energies
# from 60 to 250 MeV through mylar, isobutane and silicon, one JSON object a line. With
# "mean" as the second argument each case asks for the mean values alone ("spread":false).
#   bench/batch_cases.sh 1000000 > /tmp/cases.jsonl
#   bench/batch_cases.sh 1000000 mean > /tmp/cases-mean.jsonl
set -euo pipefail
extra=""
[ "${2:-}" = mean ] && extra=',"spread":false'
awk -v n="${1:-1000000}" -v extra="$extra" 'BEGIN {
  srand(1)
  for (i = 0; i < n; i++)
    printf "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"%.4fMeV\",\"layers\":[\"mylar 2um\",\"isobutane 50mbar 6cm\",\"Si 300um\"]%s}\n", 60 + 190 * rand(), extra
}'
