#!/usr/bin/env bash
# Remakes the pictures of docs/python.md with the built Python module (scripts/build.sh
# first): each one the figure of the example beside it, through python3 -m ravost.plot.
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONPATH="$PWD/build/python"
python=${PYTHON:-/usr/bin/python3}
plot() { "$python" -m ravost.plot "$@" --dpi 100; }

plot stopping p alpha 12C 238U --in water -o docs/python-stopping.png
plot stopping 12C --in water --in Si --rel -o docs/python-rel.png
plot range 12C --in mylar --in Si --in "isobutane 50mbar" --unit um -o docs/python-range.png
plot traverse 12C "120 MeV" --layer "mylar 2um" --layer "Si 50um" --layer "Si 300um" \
  -o docs/python-traverse.png
plot traverse 12C "150 MeV" --layer "mylar 2um" --layer "isobutane 50mbar 6cm" \
  --layer "Si 50um" --layer "Si 1mm" --depth um --equal-widths -o docs/python-traverse-gas.png
plot spread p "100 MeV" --layer "plexiglass 2cm" --layer "water 6cm" -o docs/python-spread.png
plot kinematics --E1 100 --M1 12 --M2 197 --R 0.0609 --R 0.5 --R 1 -o docs/python-kinematics.png
plot kinematics --E1 1000 --M1 197 --M2 12 --R 16.4167 -o docs/python-kinematics-inverse.png
plot reaction "12C(d,p)13C" --energy 15MeV --excitation 0 --excitation 3.09 --excitation 3.68 \
  -o docs/python-reaction.png
plot reaction "12C(197Au,197Au)" --energy 1GeV -o docs/python-reaction-inverse.png
plot telescope "12C(d,p)13C" --energy 15MeV --excitation 0 --excitation 3.09 --excitation 3.68 \
  --target-layer "C 1mg/cm2" --detector "Si 20um" --detector "Si 1mm" -o docs/python-telescope.png
