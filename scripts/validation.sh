#!/usr/bin/env bash
# Remakes the figures of docs/validation.md: the summary table in it, the per-material
# tables in docs/validation/tables.md and the plots docs/validation/deviation-*.png.
#
#   scripts/validation.sh [BUILD_DIR]     (default: build)
#
# ravost_validate computes every deviation (the numbers go to BUILD_DIR/validation/), then
# scripts/plot_validation.py draws them with matplotlib (Debian: python3-matplotlib).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

cmake --build "$build" -j4 --target ravost_validate
mkdir -p "$build/validation" docs/validation
"$build/ravost/validation/ravost_validate" \
  --csv "$build/validation/deviations.csv" \
  --tables docs/validation/tables.md \
  --summary docs/validation.md
/usr/bin/python3 scripts/plot_validation.py "$build/validation/deviations.csv" docs/validation
echo "docs/validation.md, docs/validation/tables.md and docs/validation/*.png remade"
