#!/usr/bin/python3
"""Draws the deviation plots of docs/validation.md from the numbers ravost_validate wrote.

    scripts/plot_validation.py DEVIATIONS.csv OUTDIR

One PNG per ion class: the relative deviation of the stopping power (and, where the
reference has one, of the range) from the reference against the energy per nucleon, for
the range-fit model and for the evaluated model with the material's own table withheld
and with every table of the material withheld (Bragg additivity). Grey: every material
and ion of the class; coloured: the materials named in the legend.
"""
import csv
import math
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# The materials drawn in colour, by NIST/ICRU number.
NAMED = {276: "water", 104: "air", 906: "graphite", 221: "polyethylene", 222: "Mylar",
         13: "Al", 14: "Si", 18: "Ar", 79: "Au", 82: "Pb"}
COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple", "tab:brown",
           "tab:pink", "tab:olive", "tab:cyan", "black"]

# The models of a panel row: (CSV column suffix, panel title).
FIT = ("fit", "range-fit model")
WITHHELD = ("evaluated_table_withheld", "evaluated, the material's table withheld")
BRAGG = ("evaluated_Bragg", "evaluated, Bragg (every table of the material withheld)")
HUBERT = ("Hubert-Bimbot-Gauvin_scaling_of_ASTAR", "Hubert-Bimbot-Gauvin scaling of ASTAR's alphas")

# (file stem, title, reference set, ion Z range, ion drawn in colour)
CLASSES = [
    ("protons", "protons against PSTAR", "PSTAR", (1, 1), 1),
    ("alphas", "alphas against ASTAR", "ASTAR", (2, 2), 2),
    ("z3-10", "ions Z 3-10 against ICRU 73", "ICRU 73", (3, 10), 6),
    ("z11-18", "ions Z 11-18 against ICRU 73", "ICRU 73", (11, 18), 14),
    ("heavy", "Pb and U against Hubert-Bimbot-Gauvin", "Hubert-Bimbot-Gauvin", (82, 92), 92),
    ("scalings", "ions Z 3-18 made from the material's ASTAR alphas, against ICRU 73", "ICRU 73",
     (3, 18), 18),
]

LIMIT = 30.0  # per cent; the axes stop there, larger deviations sit on the edge


def read(path):
    rows = []
    with open(path, newline="") as f:
        lines = (line for line in f if not line.startswith("#"))
        for r in csv.DictReader(lines):
            rows.append(r)
    return rows


def number(text):
    return float(text) if text else math.nan


def clipped(value):
    """Per cent, held to the axes' range; NaN (no answer) stays NaN and breaks the line."""
    return value if math.isnan(value) else max(-LIMIT, min(LIMIT, 100 * value))


def draw(rows, stem, title, reference, zs, colour_ion, outdir):
    rows = [r for r in rows if r["set"] == reference and zs[0] <= int(r["ion_z"]) <= zs[1]]
    heavy = reference == "Hubert-Bimbot-Gauvin"
    scalings = stem == "scalings"  # two ways of making the ions from ASTAR, S only
    if heavy:
        models = [FIT, ("evaluated", "evaluated model")]
    elif scalings:
        models = [HUBERT, WITHHELD]
    else:
        models = [FIT, WITHHELD, BRAGG]
    quantities = [("dS", "stopping power")] + ([] if heavy or scalings else [("dR", "range")])
    curves = defaultdict(list)  # (material, ion) -> rows
    for r in rows:
        curves[(int(r["material_id"]), int(r["ion_z"]))].append(r)
    fig, axes = plt.subplots(len(quantities), len(models), figsize=(5.2 * len(models), 3.8 * len(quantities)),
                             squeeze=False, sharex=True)
    for qi, (q, qname) in enumerate(quantities):
        for mi, (m, mname) in enumerate(models):
            ax = axes[qi][mi]
            ax.axhline(0, color="grey", lw=0.8)
            for lim in (-5, 5):
                ax.axhline(lim, color="grey", lw=0.5, ls=":")
            for (mat, z), pts in curves.items():
                e = [number(p["energy"]) for p in pts]
                d = [clipped(number(p[q + "_" + m])) for p in pts]
                named = mat in NAMED and z == colour_ion
                if named:
                    continue
                ax.plot(e, d, color="0.75", lw=0.5)
            for k, (mat, label) in enumerate(NAMED.items()):
                pts = curves.get((mat, colour_ion))
                if not pts:
                    continue
                e = [number(p["energy"]) for p in pts]
                d = [clipped(number(p[q + "_" + m])) for p in pts]
                ax.plot(e, d, color=COLOURS[k], lw=1.3, label=label)
            ax.set_xscale("log")
            ax.set_ylim(-LIMIT, LIMIT)
            ax.set_xlim(2 if heavy or scalings else 2e-2, 1e4 if reference == "PSTAR" else 1e3)
            ax.grid(True, which="major", alpha=0.3)
            if qi == 0:
                ax.set_title(mname, fontsize=10)
            if qi == len(quantities) - 1:
                ax.set_xlabel("energy per nucleon (MeV/u)")
            if mi == 0:
                ax.set_ylabel(f"{qname}: model / reference - 1 (%)")
    ion = {1: "p", 2: "alpha", 6: "C", 14: "Si", 18: "Ar", 92: "U"}[colour_ion]
    handles, labels = axes[0][0].get_legend_handles_labels()
    fig.legend(handles, labels, loc="lower center", ncol=10, fontsize=8, frameon=False,
               title=f"coloured: {ion} in these materials; grey: every other material and ion")
    fig.suptitle(title)
    fig.tight_layout(rect=(0, 0.07, 1, 1))
    fig.savefig(f"{outdir}/deviation-{stem}.png", dpi=90)
    plt.close(fig)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_validation.py DEVIATIONS.csv OUTDIR")
    rows = read(sys.argv[1])
    for stem, title, reference, zs, colour_ion in CLASSES:
        draw(rows, stem, title, reference, zs, colour_ion, sys.argv[2])


if __name__ == "__main__":
    main()
