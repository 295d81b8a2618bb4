"""python3 -m ravost.plot: ravost's figures written to PNG, SVG or PDF files.

    python3 -m ravost.plot stopping p alpha 12C --in water -o stopping.png
    python3 -m ravost.plot range 12C --in mylar --in Si --unit um -o range.pdf
    python3 -m ravost.plot rel 12C --in water --omega 1000 -o rel.svg
    python3 -m ravost.plot traverse 12C "600 MeV" --layer "mylar 2um" --layer "Si 300um" -o stack.png
    python3 -m ravost.plot spread p "100 MeV" --layer "water 5cm" --layer "water 3cm" -o band.png
    python3 -m ravost.plot kinematics --E1 100 --M1 12 --M2 197 --R 0.0609 --R 1 -o kin.png
    python3 -m ravost.plot reaction "12C(d,p)13C" --energy 15MeV --excitation 0 --excitation 3.09 -o dp.png
    python3 -m ravost.plot telescope "12C(d,p)13C" --energy 15MeV --target-layer "C 1mg/cm2" \
        --detector "Si 20um" --detector "Si 1mm" -o dE-E.png
"""

import argparse
import os
import sys
import tempfile

import numpy as np

import ravost
from ravost import kinematics, plot

_FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}


def _energies(text):
    try:
        parts = [float(p) for p in text.split(":")]
    except ValueError:
        parts = []
    if len(parts) != 2 or not 0 < parts[0] < parts[1]:
        raise argparse.ArgumentTypeError(f'"{text}" is not LOW:HIGH with 0 < LOW < HIGH (MeV/u)')
    return parts


def _size(text):
    try:
        w, h = (float(p) for p in text.lower().split("x"))
        if w > 0 and h > 0:
            return w, h
    except ValueError:
        pass
    raise argparse.ArgumentTypeError(f'"{text}" is not WIDTHxHEIGHT in inches, e.g. 6.4x4.4')


def _number(text):
    # A plain number, or the text itself for the library's unit parser ("600 MeV").
    try:
        return float(text)
    except ValueError:
        return text


def _parser():
    p = argparse.ArgumentParser(
        prog="python3 -m ravost.plot",
        description="Writes ravost's figures: stopping power, range and REL against energy, the "
                    "traverse of a stack and its energy band, two-body kinematics of mass ratios and of reactions between "
                    "nuclides, and the dE-E picture of a detector telescope. The output's suffix chooses the "
                    "format: .png, .svg or .pdf.",
        epilog="Energies per nucleon in MeV/u, thicknesses in mg/cm2 unless a unit is given "
               "(\"2um\", \"600 MeV\"); see docs/python.md. Exit status: 0 when the file is "
               "written, 2 for bad arguments (nothing is written), 1 when the file cannot be "
               "written. `python3 -m ravost.plot COMMAND --help` for each command.")
    sub = p.add_subparsers(dest="command", required=True, metavar="COMMAND")

    def common(s):
        s.add_argument("-o", "--output", required=True, help="the file to write (.png, .svg or .pdf)")
        s.add_argument("--size", type=_size, default=None, help="figure size in inches, WIDTHxHEIGHT")
        s.add_argument("--dpi", type=float, default=200, help="resolution of a PNG (default 200)")

    for name, what in (("stopping", "stopping power"), ("range", "range"), ("rel", "restricted energy loss")):
        s = sub.add_parser(name, help=f"{what} against energy per nucleon",
                           description=f"The {what} of each ion in each material against the energy "
                                       "per nucleon, log axes.")
        s.add_argument("ions", nargs="+", metavar="ION", help='ions: "12C", "C-12", "p", "alpha"')
        s.add_argument("--in", dest="materials", action="append", required=True, metavar="MATERIAL",
                       help='a material by name or formula, with options: "water", "CH2 0.93g/cm3", '
                            '"isobutane 50mbar" (repeat for several)')
        s.add_argument("--energies", type=_energies, default=[0.01, 1000.0], metavar="LOW:HIGH",
                       help="energy range in MeV/u (default 0.01:1000)")
        s.add_argument("--points", type=int, default=400, help="points per curve (default 400)")
        s.add_argument("--model", default="fit", help="stopping model: fit (default) or evaluated")
        if name != "range":
            s.add_argument("--omega", type=float, default=250.0, help="REL cut-off in eV (default 250)")
        if name == "stopping":
            s.add_argument("--rel", action="store_true", help="REL dashed beside each curve")
        if name == "range":
            s.add_argument("--unit", choices=["mg/cm2", "um"], default="mg/cm2", help="range unit")
        common(s)

    def stack(s):
        s.add_argument("ion", help='the ion: "12C", "alpha"')
        s.add_argument("energy", type=_number, help='its energy in front of the stack: "600 MeV", "50 MeV/u", '
                                                     "or a number in MeV")
        s.add_argument("--layer", dest="layers", action="append", required=True, metavar="LAYER",
                       help='a layer: "mylar 2um", "isobutane 50mbar 6cm", "Si 300um" (repeat, front first)')
        s.add_argument("--depth", choices=["mg/cm2", "um"], default="mg/cm2", help="depth unit")
        s.add_argument("--equal-widths", action="store_true",
                       help="draw every layer the same width (the depth to scale inside each)")
        s.add_argument("--model", default="fit", help="stopping model: fit (default) or evaluated")

    s = sub.add_parser("traverse", help="energy and stopping power against depth in a stack",
                       description="The ion through the layers in order: energy and stopping power "
                                   "against depth, layers shaded and named, the stop depth marked.")
    stack(s)
    s.add_argument("--omega", type=float, default=250.0, help="REL cut-off in eV (default 250)")
    common(s)

    s = sub.add_parser("spread", help="the energy band (mean ± sigma) against depth in a stack",
                       description="The ion through the layers in order: its mean energy with the band "
                                   "mean ± sigma_E, and sigma_E, against depth; where it stops, the stop "
                                   "depth and its spread. The spread is an addition to the stopping model "
                                   "(docs/straggling.md).")
    stack(s)
    s.add_argument("--straggling", choices=["ls", "bohr"], default="ls",
                   help="straggling theory: ls (Lindhard-Sorensen, default) or bohr")
    s.add_argument("--sigma-e", type=_number, default=0.0, metavar="ENERGY",
                   help='the incident beam\'s own energy spread, 1 sigma: "0.5 MeV" or a number in MeV')
    common(s)

    s = sub.add_parser("kinematics", help="E3 and TET4 against TET3 (non-relativistic)",
                       description="kintab's two-body kinematics: E3 and TET4 against the laboratory "
                                   "angle TET3 for each mass ratio, both branches.")
    s.add_argument("--E1", type=float, required=True, help="projectile energy, MeV")
    s.add_argument("--M1", type=float, required=True, help="projectile mass")
    s.add_argument("--M2", type=float, required=True, help="target mass")
    s.add_argument("--R", type=float, action="append", required=True, help="mass ratio M3/M4 (repeat)")
    s.add_argument("--Q", type=float, default=None, help="Q value in MeV (default: elastic)")
    s.add_argument("--Z", type=float, default=None, help="charge number of the splitting system (systematics)")
    s.add_argument("--A", type=float, default=None, help="mass number of the splitting system (systematics)")
    common(s)

    def reaction_args(s):
        s.add_argument("reaction", help='the reaction: "12C(d,p)13C", "197Au(12C,12C)" (residual optional)')
        s.add_argument("--energy", type=_number, required=True,
                       help='beam energy: "15MeV", "2.5MeV/u", or a number in MeV')
        s.add_argument("--excitation", type=_number, action="append", default=None, metavar="EX",
                       help="excitation energy of the residual, MeV (repeat: one curve per state; default 0)")
        s.add_argument("--ejectile-excitation", type=_number, default=0.0, metavar="EX",
                       help="excitation energy of the ejectile, MeV")
        s.add_argument("--q", type=_number, default=None, help="a ground-state Q value of your own, MeV")
        s.add_argument("--classical", action="store_true", help="non-relativistic kinematics")
        s.add_argument("--allow-unbound", action="store_true", help="accept particle-unbound nuclides")

    s = sub.add_parser("reaction", help="E3 and theta4 against theta3 of a reaction between nuclides",
                       description="Relativistic (or classical) kinematics of a reaction with the AME2020 "
                                   "masses: the ejectile's energy and the residual's angle against the "
                                   "ejectile's angle, both branches, one curve per state.")
    reaction_args(s)
    common(s)

    s = sub.add_parser("telescope", help="dE against E of the ejectile in a detector telescope",
                       description="The reaction in a target with a detector stack: the energy the "
                                   "ejectile leaves in the dE layer against what it leaves in the layers "
                                   "behind, over all angles, one curve per state.")
    reaction_args(s)
    s.add_argument("--target-layer", default=None, metavar="LAYER", help='the target: "C 1mg/cm2"')
    s.add_argument("--reaction-depth", default=None, metavar="DEPTH",
                   help="depth of the reaction below the upstream face (default: the middle)")
    s.add_argument("--target-tilt", type=float, default=0.0, metavar="DEG", help="target normal to beam, degrees")
    s.add_argument("--detector", dest="detectors", action="append", required=True, metavar="LAYER",
                   help='a detector layer: "Si 20um" (repeat, front first; at least two)')
    s.add_argument("--de", type=int, default=0, help="the dE layer, counted from 0 (default 0)")
    s.add_argument("--marks", type=float, default=30.0, help="a marker every so many degrees (0: none)")
    s.add_argument("--model", default="fit", help="stopping model: fit (default) or evaluated")
    common(s)
    return p


def _reaction_kw(args):
    return dict(ejectile_excitation=args.ejectile_excitation, Q=args.q, classical=args.classical,
                allow_unbound=args.allow_unbound)


def _figure(args):
    if args.command in ("stopping", "range", "rel"):
        energies = np.geomspace(args.energies[0], args.energies[1], max(args.points, 2))
        materials = [ravost.Material(m) for m in args.materials]
        if args.command == "stopping":
            return plot.stopping(args.ions, materials, energies, omega=args.omega, model=args.model,
                                 with_rel=args.rel)
        if args.command == "range":
            return plot.range(args.ions, materials, energies, model=args.model, unit=args.unit)
        return plot.rel(args.ions, materials, energies, omega=args.omega, model=args.model)
    if args.command == "traverse":
        layers = [ravost.Layer(text) for text in args.layers]
        return plot.traverse(args.ion, layers, args.energy, omega=args.omega, model=args.model, depth=args.depth,
                             widths="equal" if args.equal_widths else "depth")
    if args.command == "spread":
        layers = [ravost.Layer(text) for text in args.layers]
        return plot.spread(args.ion, layers, args.energy, model=args.model, depth=args.depth,
                           widths="equal" if args.equal_widths else "depth", straggling=args.straggling,
                           sigma_e=args.sigma_e)
    if args.command == "reaction":
        return plot.reaction([kinematics.reaction(args.reaction, args.energy, excitation=ex, **_reaction_kw(args))
                              for ex in args.excitation or [0.0]])
    if args.command == "telescope":
        return plot.telescope([kinematics.experiment(args.reaction, args.energy, excitation=ex, target_layer=args.target_layer,
                                                     depth=args.reaction_depth, tilt=args.target_tilt,
                                                     detectors=args.detectors, model=args.model, **_reaction_kw(args))
                               for ex in args.excitation or [0.0]], de=args.de, marks=args.marks)
    ratios = [kinematics.ratio(args.E1, args.M1, args.M2, r, Q=args.Q, Z=args.Z, A=args.A) for r in args.R]
    return plot.kinematics(ratios)


def _write(fig, path, fmt, dpi):
    # Into a temporary file beside the target, renamed when complete: an error never
    # leaves half a picture, nor destroys the one that was there.
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".ravost-plot-", suffix=os.path.splitext(path)[1], dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            plot.save(fig, f, format=fmt, dpi=dpi)
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def main(argv=None):
    parser = _parser()
    args = parser.parse_args(argv)
    fmt = _FORMATS.get(os.path.splitext(args.output)[1].lower())
    if fmt is None:
        parser.error(f'cannot tell the format of "{args.output}": end it in .png, .svg or .pdf')
    try:
        fig = _figure(args)
        if args.size:
            fig.set_size_inches(*args.size)
        _write(fig, args.output, fmt, args.dpi)
    except ValueError as error:
        parser.exit(2, f"{parser.prog}: error: {error}\n")
    except OSError as error:
        parser.exit(1, f"{parser.prog}: error: cannot write {args.output}: {error.strerror}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
