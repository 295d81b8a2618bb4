"""Figures of ravost's numbers on matplotlib.

    >>> from ravost import plot
    >>> fig = plot.stopping(["p", "alpha", "12C"], water)          # S against E/A
    >>> fig = plot.range("12C", [mylar, silicon], unit="um")         # R against E/A
    >>> fig = plot.traverse("12C", layers, 600.0)                    # E and S against depth
    >>> fig = plot.spread("12C", layers, 600.0)                      # E ± sigma_E against depth
    >>> fig = plot.kinematics(ravost.kinematics.ratio(100, 12, 197, 12 / 197))
    >>> plot.save(fig, "stopping.pdf")                              # or fig.savefig

Every function returns its matplotlib Figure for further work; with `ax=` it draws into
axes of yours instead. Energies per nucleon in MeV/u, total energies in MeV, depths in
mg/cm2 (or um), stopping power and REL in MeV/(mg/cm2), angles in degrees.
`python3 -m ravost.plot --help` writes the same figures as PNG, SVG or PDF.
"""

import builtins
import sys

import numpy as np

try:
    import matplotlib
    from matplotlib.figure import Figure
    from matplotlib.ticker import LogLocator, NullFormatter
except ImportError as error:  # pragma: no cover - exercised on machines without it
    raise ImportError(
        "ravost.plot needs matplotlib (Debian: python3-matplotlib; scripts/setup.sh installs it)"
    ) from error

import ravost

__all__ = ["COLOURS", "stopping", "range", "rel", "curves", "traverse", "kinematics", "reaction", "telescope",
           "spread", "save", "style"]

# Okabe and Ito's palette: told apart with every common colour-vision deficiency and in
# grey print. Curves take them in this order.
COLOURS = ["#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000", "#F0E442"]

# Shading of what lies outside the model's validity, of alternate layers and the stop mark.
_OUTSIDE = "#E6E6E6"
# Pale fills of the layers of a stack, in order (pale forms of the curve colours).
_LAYER_SHADES = ["#D6E6F4", "#F9DCCB", "#D3EDE2", "#F2DCE8", "#FBEBC8", "#DDEFFA", "#E6E6E6"]
_STOP = "#CC0000"

_STYLE = {
    "figure.figsize": (6.4, 4.4),
    "figure.dpi": 100,
    "savefig.dpi": 200,
    "font.size": 10,
    "axes.labelsize": 10,
    "axes.titlesize": 10,
    "legend.fontsize": 9,
    "legend.frameon": False,
    "lines.linewidth": 1.6,
    "axes.linewidth": 0.8,
    "axes.prop_cycle": matplotlib.cycler(color=COLOURS),
    "xtick.direction": "in",
    "ytick.direction": "in",
    "xtick.top": True,
    "ytick.right": True,
    "xtick.minor.visible": True,
    "ytick.minor.visible": True,
    "grid.color": "#CCCCCC",
    "grid.linewidth": 0.5,
    "mathtext.default": "regular",
    "svg.fonttype": "none",
    "pdf.fonttype": 42,
}


def style():
    """The rc settings of ravost's figures, as a context manager:

        with ravost.plot.style():
            fig, ax = plt.subplots()
    """
    return matplotlib.rc_context(_STYLE)


def save(fig, target, *, format=None, dpi=200):
    """Writes `fig` to `target` (a file name or a binary file) with ravost's settings:
    `dpi` for PNG, texts kept as texts in SVG, TrueType fonts embedded in PDF. The format
    comes from the name's suffix unless `format` ("png", "svg", "pdf") says it."""
    with style():
        fig.savefig(target, format=format, dpi=dpi)


def _figure(rows=1, sharex=False, height_ratios=None):
    """A new figure and its axes: through pyplot when the caller uses pyplot (so that
    plt.show() and notebooks see it), else a plain Figure needing no display."""
    kw = {"sharex": sharex, "squeeze": False}
    if height_ratios:
        kw["gridspec_kw"] = {"height_ratios": height_ratios}
    with style():
        size = (_STYLE["figure.figsize"][0], _STYLE["figure.figsize"][1] * (1 if rows == 1 else 1.35))
        if "matplotlib.pyplot" in sys.modules:
            fig, axes = sys.modules["matplotlib.pyplot"].subplots(rows, 1, figsize=size, layout="constrained", **kw)
        else:
            fig = Figure(figsize=size, layout="constrained")
            axes = fig.subplots(rows, 1, **kw)
    return fig, [a for a in axes[:, 0]]


def _listed(value):
    return list(value) if isinstance(value, (list, tuple)) else [value]


def _material(value):
    return value if isinstance(value, ravost.Material) else ravost.Material(value)


def _ion(value):
    return value if isinstance(value, ravost.Ion) else ravost.Ion(value)


def _free_height(ax, x0, x1):
    """Where a word in the band x0..x1 of the axes covers no curve: (y in axes
    fraction, vertical alignment), at the bottom unless a curve runs there, else at the
    top, else in the widest gap between the curves."""
    y0, y1 = ax.get_ylim()
    log = ax.get_yscale() == "log"
    heights = []
    for line in ax.get_lines():
        x, y = (np.asarray(v, dtype=float) for v in line.get_data())
        y = y[(x >= x0) & (x <= x1) & np.isfinite(y) & (y > 0 if log else True)]
        if y.size:
            f = (np.log(y) - np.log(y0)) / (np.log(y1) - np.log(y0)) if log else (y - y0) / (y1 - y0)
            heights.extend(f.tolist())
    if not heights or min(heights) > 0.16:
        return 0.02, "bottom"
    if max(heights) < 0.84:
        return 0.98, "top"
    edges = np.sort(np.clip(np.concatenate(([0.0, 1.0], heights)), 0, 1))
    i = int(np.argmax(np.diff(edges)))
    return (edges[i] + edges[i + 1]) / 2, "center"


def _mark_validity(ax, low, high, shown, scaled=True):
    """Grey over the energies where the model is not a model, with a word on each where
    no curve runs. scaled: below `low` the model scales (the range fit); else it gives
    nothing there."""
    lo, hi = shown
    with style():
        if lo < low:
            ax.axvspan(lo, low, color=_OUTSIDE, lw=0, zorder=0)
            y, va = _free_height(ax, lo, min(low, hi))
            words = f"scaled below\n{low:g} MeV/u" if scaled else "below the\nmodel"
            ax.text(np.sqrt(lo * min(low, hi)), y, words, transform=ax.get_xaxis_transform(),
                    ha="center", va=va, fontsize=8, color="#555555")
        if hi > high:
            ax.axvspan(high, hi, color=_OUTSIDE, lw=0, zorder=0)
            y, va = _free_height(ax, max(high, lo), hi)
            ax.text(np.sqrt(max(high, lo) * hi), y, "beyond the\nmodel", transform=ax.get_xaxis_transform(),
                    ha="center", va=va, fontsize=8, color="#555555")


_LABELS = {
    "stopping": "stopping power S [MeV/(mg/cm²)]",
    "rel": "REL (ω = {omega:g} eV) [MeV/(mg/cm²)]",
    "range": "range R [{unit}]",
}
_TITLES = {"stopping": "Stopping power", "rel": "Restricted energy loss", "range": "Range",
           "stopping and rel": "Stopping power and REL"}


def curves(quantity, ions, materials, energies=None, *, omega=250.0, model="fit", unit="mg/cm2",
           with_rel=False, ax=None):
    """One quantity against the energy per nucleon, for every ion in every material.

    quantity: "stopping" (MeV/(mg/cm2)), "range" (mg/cm2, or um with unit="um") or "rel"
        (MeV/(mg/cm2), the loss to delta electrons of up to omega eV).
    ions, materials: one or a list of each (Ion or name, Material or text).
    energies: MeV/u, the grid of the curves; by default 400 points from 0.01 to 1000.
    with_rel: with quantity="stopping", REL dashed beside each S.
    Log axes. The energies where the model only scales or does not reach are shaded.
    Returns the Figure.
    """
    if quantity not in _LABELS:
        raise ValueError(f'unknown quantity "{quantity}" (use stopping, range or rel)')
    if unit not in ("mg/cm2", "um"):
        raise ValueError(f'unknown range unit "{unit}" (use mg/cm2 or um)')
    ions = [_ion(i) for i in _listed(ions)]
    materials = [_material(m) for m in _listed(materials)]
    energies = np.geomspace(0.01, 1000.0, 400) if energies is None else np.asarray(energies, dtype=float)
    if energies.ndim != 1 or energies.size < 2 or np.any(energies <= 0):
        raise ValueError("energies must be a one-dimensional array of at least 2 positive values (MeV/u)")
    fig, axes = (ax.figure, [ax]) if ax is not None else _figure()
    ax = axes[0]
    low, high = np.inf, 0.0
    with style():
        n = 0
        for material in materials:
            for ion in ions:
                calc = ravost.Calculator(ion, material, omega=omega, model=model)
                lo_v, hi_v = calc.validity
                low, high = min(low, lo_v), max(high, hi_v)
                # The evaluated model answers nothing below its lowest energy.
                floor = lo_v if calc.model == "evaluated" else 0.0
                shown = energies[(energies >= floor) & (energies <= hi_v)]
                values = calc.at(shown)
                y = getattr(values, quantity)
                if quantity == "range" and unit == "um":
                    y = material.to_micrometres(y)
                label = _curve_label(ion, material, ions, materials)
                colour = COLOURS[n % len(COLOURS)]
                ax.plot(shown, y, color=colour, label=label + (" S" if with_rel and quantity == "stopping" else ""))
                if with_rel and quantity == "stopping":
                    ax.plot(shown, values.rel, color=colour, ls="--", label=label + " REL")
                n += 1
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xlim(energies[0], energies[-1])
        _mark_validity(ax, low, high, (energies[0], energies[-1]), scaled=model != "evaluated")
        ax.set_xlabel("energy per nucleon E/A [MeV/u]")
        label = _LABELS[quantity].format(omega=omega, unit="µm" if unit == "um" else "mg/cm²")
        if with_rel and quantity == "stopping":
            label = f"S, and REL (ω = {omega:g} eV), dashed [MeV/(mg/cm²)]"
        ax.set_ylabel(label)
        ax.set_title(_title("stopping and rel" if with_rel and quantity == "stopping" else quantity,
                            ions, materials, model))
        ax.grid(True, which="major")
        ax.xaxis.set_minor_locator(LogLocator(subs="all"))
        ax.xaxis.set_minor_formatter(NullFormatter())
        if n > 1 or with_rel:
            ax.legend(loc="best")
    return fig


def _curve_label(ion, material, ions, materials):
    if len(ions) > 1 and len(materials) > 1:
        return f"{ion.name} in {material.name}"
    if len(ions) > 1:
        return ion.name
    return material.name


def _title(quantity, ions, materials, model):
    what = _TITLES[quantity]
    who = ions[0].name if len(ions) == 1 else ", ".join(i.name for i in ions)
    where = materials[0].name if len(materials) == 1 else ", ".join(m.name for m in materials)
    return f"{what} of {who} in {where} ({model} model)"


def stopping(ions, materials, energies=None, *, omega=250.0, model="fit", with_rel=False, ax=None):
    """Stopping power S (MeV/(mg/cm2)) against the energy per nucleon (MeV/u), log axes,
    one curve for every ion in every material (one or lists of each). with_rel adds REL
    for omega eV, dashed. Returns the Figure."""
    return curves("stopping", ions, materials, energies, omega=omega, model=model, with_rel=with_rel, ax=ax)


def range(ions, materials, energies=None, *, model="fit", unit="mg/cm2", ax=None):
    """Range R (mg/cm2, or um with unit="um") against the energy per nucleon (MeV/u), log
    axes, one curve for every ion in every material. Returns the Figure."""
    return curves("range", ions, materials, energies, model=model, unit=unit, ax=ax)


def rel(ions, materials, energies=None, *, omega=250.0, model="fit", ax=None):
    """Restricted energy loss REL (MeV/(mg/cm2), delta electrons up to omega eV) against
    the energy per nucleon (MeV/u), log axes. Returns the Figure."""
    return curves("rel", ions, materials, energies, omega=omega, model=model, ax=ax)


def _check_depth(depth, widths):
    if depth not in ("mg/cm2", "um"):
        raise ValueError(f'unknown depth unit "{depth}" (use mg/cm2 or um)')
    if widths not in ("depth", "equal"):
        raise ValueError(f'unknown widths "{widths}" (use depth or equal)')


class _Depths:
    """A profile's depths as drawn: x of every point and the layers' boundaries on the
    axis (in um, or every layer one unit wide, as asked), and the boundaries' depths."""

    def __init__(self, stack, profile, depth, widths):
        self.depth, self.widths = depth, widths
        self.unit = "µm" if depth == "um" else "mg/cm²"
        x = np.asarray(profile.depth)
        bounds = np.asarray(profile.boundaries)
        self.layer_of = np.asarray(profile.layer)
        if depth == "um":
            x, bounds = _micrometres(stack.layers, profile, x, bounds)
        self.depths = bounds
        if widths == "equal":
            x, bounds = _equal_widths(x, self.layer_of, bounds)
        self.x, self.bounds = x, bounds
        self._layers = stack.layers

    def at(self, layer, within):
        """Where a depth `within` mg/cm2 from the front of layer `layer` is drawn."""
        mg = np.asarray(within, dtype=float)
        width = self._layers[layer].thickness
        if self.widths == "equal":
            return layer + (mg / width if width > 0 else 0.0)
        if self.depth == "um":
            return self.bounds[layer] + self._layers[layer].material.to_micrometres(mg)
        return self.bounds[layer] + mg


def _shade_layers(stack, d, axes):
    """Each layer shaded in its own colour on every one of `axes`, the boundaries drawn,
    and the layers named in a key above the first."""
    from matplotlib.patches import Patch

    handles = []
    for i, layer in enumerate(stack.layers):
        shade = _LAYER_SHADES[i % len(_LAYER_SHADES)]
        for ax in axes:
            ax.axvspan(d.bounds[i], d.bounds[i + 1], color=shade, lw=0, zorder=0)
            if i > 0:
                ax.axvline(d.bounds[i], color="#888888", lw=0.6, zorder=1)
        handles.append(Patch(facecolor=shade, edgecolor="#888888", lw=0.6,
                             label=f"{i + 1}: {_layer_name(layer, d.depth)}"))
    # The layers' names in a key above the figure: readable however thin a layer is.
    n = len(handles)
    axes[0].legend(handles=handles, loc="lower left", bbox_to_anchor=(0, 1.02),
                   ncol=n if n <= 3 else (2 if n == 4 else 3),
                   fontsize=8, handlelength=1.2, borderaxespad=0, columnspacing=1.5)


def _depth_axis(d, top, bottom):
    top.set_xlim(0, d.bounds[-1])
    if d.widths == "equal":
        bottom.set_xticks(d.bounds, [f"{v:.6g}" for v in d.depths])
        bottom.minorticks_off()
        top.minorticks_off()
        top.yaxis.set_minor_locator(matplotlib.ticker.AutoMinorLocator())
        bottom.yaxis.set_minor_locator(matplotlib.ticker.AutoMinorLocator())
        bottom.set_xlabel(f"depth [{d.unit}] (each layer drawn the same width)")
    else:
        bottom.set_xlabel(f"depth [{d.unit}]")


def _stack_title(stack, profile, what=""):
    ion = stack.ion
    entry = float(profile.energy[0])
    n = len(stack.layers)
    return (f"{what}{ion.name} at {entry:.4g} MeV ({entry / ion.a:.4g} MeV/u) through "
            f"{n} layer{'s' if n != 1 else ''}")


def traverse(ion, layers, energy, *, omega=250.0, model="fit", depth="mg/cm2", widths="depth", points=200):
    """The ion through a stack: its energy (MeV, top) and stopping power (MeV/(mg/cm2),
    bottom) against the depth, entering with `energy` (MeV, or a text such as "600 MeV").

    layers: Layer objects, texts ("Si 300um") or (material, thickness) pairs, front first.
    depth: "mg/cm2" (default) or "um" (every layer then needs a density).
    widths: "depth" draws the depth to scale; "equal" gives every layer the same width
        (the depth to scale inside each, the boundaries' depths on the axis), for stacks
        of thin foils and thick detectors.
    The layers are shaded, each its own colour, and named in a key above; where the ion
    stops, the depth is marked. Returns the Figure."""
    _check_depth(depth, widths)
    stack = ravost.Stack(ion, layers, omega=omega, model=model)
    profile = stack.profile(energy, points=points)
    d = _Depths(stack, profile, depth, widths)
    x, bounds, layer_of, unit = d.x, d.bounds, d.layer_of, d.unit
    fig, (top, bottom) = _figure(rows=2, sharex=True, height_ratios=[1, 1])
    with style():
        _shade_layers(stack, d, (top, bottom))
        top.plot(x, profile.energy, color=COLOURS[0])
        # The stopping power jumps at each boundary: one line per layer.
        for i in np.unique(layer_of):
            sel = layer_of == i
            bottom.plot(x[sel], np.asarray(profile.stopping)[sel], color=COLOURS[1])
        if profile.stop_depth is not None:
            stop = x[-1]
            stop_depth = (_micrometres(stack.layers, profile, np.asarray(profile.depth), np.asarray(profile.boundaries))[0][-1]
                          if depth == "um" else profile.stop_depth)
            for ax in (top, bottom):
                ax.axvline(stop, color=_STOP, ls="--", lw=1.0)
            # Low in the stopping-power panel, where no curve is: beyond the stop, or just
            # before it, where the stopping power falls to zero along the mark.
            right = stop < 0.7 * bounds[-1]
            bottom.annotate(f"stops at {_num(stop_depth)} {unit}", xy=(stop, 0.04), xycoords=("data", "axes fraction"),
                            xytext=(5 if right else -5, 0), textcoords="offset points",
                            ha="left" if right else "right", va="bottom", color=_STOP, fontsize=9)
            top.set_ylim(bottom=0)
        else:
            top.annotate(f"{_num(profile.energy[-1])} MeV behind", xy=(x[-1], profile.energy[-1]),
                         xytext=(-6, 8), textcoords="offset points", ha="right", va="bottom", fontsize=9)
        bottom.set_ylim(bottom=0)
        top.set_ylabel("energy E [MeV]")
        bottom.set_ylabel("stopping power S [MeV/(mg/cm²)]")
        _depth_axis(d, top, bottom)
        fig.suptitle(_stack_title(stack, profile), fontsize=10)
    return fig


# The energy band's fill (the mean's colour, see-through over the layers' shades) and the
# stop depth's spread (hatched in the stop's colour).
_BAND = (0.0, 0.447, 0.698, 0.35)


def spread(ion, layers, energy, *, omega=250.0, model="fit", depth="mg/cm2", widths="depth", points=200,
           straggling="ls", sigma_e=0.0, charge=None):
    """The energy band through a stack: the mean energy (MeV) with the band mean ± σ_E
    (top) and the spread σ_E itself (MeV, bottom) against the depth, for the ion entering
    with `energy` (MeV, or a text such as "600 MeV").

    layers, depth, widths, points: as traverse. straggling: "ls" (Lindhard-Sorensen,
    default) or "bohr"; sigma_e: the incident beam's own energy spread (1 sigma, MeV);
    charge: the charge state (the figure does not depend on it). Where the ion stops, the
    mean stop depth is marked and its spread (range straggling, ± 1 sigma) shaded; the
    band ends a little before, where the mean energy falls to the size of the spread and
    a spread in energy no longer describes the beam. The behind-the-stack σ_E and σ_θ of
    each layer are those of Stack.traverse_beam; the spread is an addition to the stopping
    model (docs/straggling.md). Returns the Figure."""
    _check_depth(depth, widths)
    stack = ravost.Stack(ion, layers, omega=omega, model=model, straggling=straggling, sigma_e=sigma_e,
                         charge=charge)
    profile = stack.profile(energy, points=points)
    beam = stack.traverse_beam(energy)
    d = _Depths(stack, profile, depth, widths)
    x, unit = d.x, d.unit
    e = np.asarray(profile.energy)
    sigma = np.asarray(profile.sigma_energy)
    shown = np.isfinite(sigma) & (sigma < e)
    fig, (top, bottom) = _figure(rows=2, sharex=True, height_ratios=[3, 2])
    with style():
        _shade_layers(stack, d, (top, bottom))
        band = np.where(shown, sigma, np.nan)
        top.fill_between(x, e - band, e + band, color=_BAND, lw=0, zorder=2, label="mean ± σ_E")
        top.plot(x, e, color=COLOURS[0], zorder=3, label="mean energy")
        for i in np.unique(d.layer_of):
            sel = (d.layer_of == i) & shown
            bottom.plot(x[sel], sigma[sel], color=COLOURS[1], zorder=3)
        if beam.stopped:
            k = beam.stop_layer
            mean, width = beam.stop_depth[k], beam.sigma_stop[k]
            stop = float(d.at(k, mean))
            lo, hi = float(d.at(k, max(mean - width, 0.0))), float(d.at(k, mean + width))
            for ax in (top, bottom):
                ax.axvspan(lo, hi, facecolor="none", edgecolor=_STOP, hatch="////", lw=0, alpha=0.6, zorder=1)
                ax.axvline(stop, color=_STOP, ls="--", lw=1.0, zorder=4)
            to_unit = stack.layers[k].material.to_micrometres if depth == "um" else float
            stop_at, spread_in = d.depths[k] + to_unit(mean), to_unit(width)
            right = stop < 0.7 * d.bounds[-1]
            bottom.annotate(f"stops at {_num(stop_at)} ± {_num(spread_in)} {unit}", xy=(stop, 0.04),
                            xycoords=("data", "axes fraction"), xytext=(5 if right else -5, 0),
                            textcoords="offset points", ha="left" if right else "right", va="bottom",
                            color=_STOP, fontsize=9)
            top.set_ylim(bottom=0)
        else:
            last = len(beam) - 1
            top.annotate(f"{_num(beam.exit_energy[last])} ± {_num(beam.sigma_e[last])} MeV behind",
                         xy=(x[-1], e[-1]), xytext=(-6, 8), textcoords="offset points", ha="right", va="bottom",
                         fontsize=9)
        bottom.set_ylim(bottom=0)
        top.set_ylabel("energy E, mean ± σ_E [MeV]")
        bottom.set_ylabel("energy spread σ_E [MeV]")
        _depth_axis(d, top, bottom)
        name = "Bohr" if straggling.lower() == "bohr" else "Lindhard-Sørensen"
        fig.suptitle(_stack_title(stack, profile, "Energy band of ") + f"\n(1σ, {name} straggling)", fontsize=10)
    return fig


def _equal_widths(x, layer_of, bounds):
    """Depths drawn with every layer one unit wide: layer i spans [i, i + 1]."""
    out = np.empty_like(x)
    for i in builtins.range(len(bounds) - 1):
        sel = layer_of == i
        width = bounds[i + 1] - bounds[i]
        out[sel] = i + ((x[sel] - bounds[i]) / width if width > 0 else 0.0)
    return out, np.arange(len(bounds), dtype=float)


def _micrometres(layers, profile, x, bounds):
    """Depths in um: each layer's part through its own density."""
    um_bounds = [0.0]
    for layer in layers:
        um_bounds.append(um_bounds[-1] + layer.material.to_micrometres(layer.thickness))
    idx = np.asarray(profile.layer)
    out = np.empty_like(x)
    for i, layer in enumerate(layers):
        sel = idx == i
        out[sel] = um_bounds[i] + layer.material.to_micrometres(x[sel] - bounds[i])
    return out, np.asarray(um_bounds)


def _num(value):
    """Four significant digits, without an exponent from 10^4 on (60000, not 6e+04)."""
    text = f"{value:.4g}"
    return f"{value:.0f}" if "e+" in text else text


def _layer_name(layer, depth):
    if depth == "um":
        return f"{layer.material.name}, {_num(layer.material.to_micrometres(layer.thickness))} µm"
    return f"{layer.material.name}, {_num(layer.thickness)} mg/cm²"


def kinematics(ratios, *, points=721):
    """Two-body kinematics against the laboratory angle TET3 of body 3 (degrees): its
    energy E3 (MeV, top) and the angle TET4 of body 4 (degrees, bottom), for one or a
    list of RatioKinematics (ravost.kinematics.ratio). Where each angle up to TETMAX has
    two solutions, the branch of the smaller E3 is dashed. The curves start just off 0
    degrees, where the angle of a recoil without energy has no meaning. Returns the
    Figure."""
    ratios = _listed(ratios)
    fig, (top, bottom) = _figure(rows=2, sharex=True)
    with style():
        for n, k in enumerate(ratios):
            colour = COLOURS[n % len(COLOURS)]
            # Denser towards TETMAX, where two branches meet. The curve starts just off 0
            # degrees: at 0 itself body 4 takes no momentum across the beam and its angle
            # is that of a vanishing recoil.
            u = np.linspace(1e-3, 1.0, points)
            angles = k.TETMAX * (1 - (1 - u) ** 2)
            label = f"R = {k.R:.4g}"
            for branch, ls in ((1, "-"), (-1, "--")):
                if branch == -1 and not k.two_branches:
                    continue
                rows = k.at(angles, branch)
                top.plot(rows.TET3, rows.E3, color=colour, ls=ls,
                         label=label + (" (larger E3)" if k.two_branches and branch == 1 else
                                        " (smaller E3)" if branch == -1 else ""))
                bottom.plot(rows.TET3, rows.TET4, color=colour, ls=ls)
            if k.TETMAX < 180:
                for ax in (top, bottom):
                    ax.axvline(k.TETMAX, color=colour, lw=0.8, ls=":")
        top.set_ylabel("E3 [MeV]")
        bottom.set_ylabel("TET4 [deg]")
        bottom.set_xlabel("TET3 [deg]")
        widest = max(k.TETMAX for k in ratios)
        top.set_xlim(0, widest * 1.02 if widest < 180 else 180)
        bottom.set_ylim(bottom=0)
        for ax in (top, bottom):
            ax.grid(True)
        top.legend(loc="best")
        k = ratios[0]
        fig.suptitle(f"E1 = {k.E1:g} MeV, M1 = {k.M1:g}, M2 = {k.M2:g}" +
                     (f", Q = {k.Q:.4g} MeV" if k.Q else ""), fontsize=10)
    return fig


def _state_label(k, many_states, many_reactions):
    """What tells one reaction's curve from the others on the figure."""
    parts = []
    if many_reactions:
        parts.append(k.notation)
    if many_states or not parts:
        ex = []
        if k.ejectile_excitation:
            ex.append(f"{k.nuclides[2]} at {k.ejectile_excitation:g} MeV")
        ex.append(f"{k.nuclides[3]} at {k.excitation:g} MeV" if k.excitation else f"{k.nuclides[3]} ground state")
        parts.append(", ".join(ex))
    return ", ".join(parts)


def _labels(items):
    notations = {k.notation for k in items}
    states = {(k.excitation, k.ejectile_excitation) for k in items}
    return [_state_label(k, len(states) > 1, len(notations) > 1) for k in items]


def _reaction_title(k, extra=""):
    return f"{k.notation}, {k.energy:.4g} MeV, {k.mechanics}{extra}"


def reaction(reactions, *, points=721):
    """Reaction kinematics against the ejectile's laboratory angle theta3 (degrees): its
    energy E3 (MeV, top) and the residual's angle theta4 (degrees, bottom), for one or a
    list of ReactionKinematics (ravost.kinematics.reaction; several states or
    reactions on one figure). Where the ejectile has two energies per angle, the low
    branch is dashed and the maximum angle dotted. The curves come from a sweep of the
    centre-of-mass angle, so both branches meet at the maximum angle without a gap.
    Returns the Figure."""
    items = _listed(reactions)
    if not items or not all(isinstance(k, ravost.kinematics.ReactionKinematics) for k in items):
        raise ValueError("reaction() draws ReactionKinematics (ravost.kinematics.reaction); "
                         "for mass ratios use kinematics()")
    fig, (top, bottom) = _figure(rows=2, sharex=True)
    labels = _labels(items)
    with style():
        for n, (k, label) in enumerate(zip(items, labels)):
            colour = COLOURS[n % len(COLOURS)]
            # Denser near both ends of the c.m. angle, where the laboratory angle turns.
            u = np.linspace(0.0, 1.0, points)
            rows = k.at_cm(90.0 * (1 - np.cos(np.pi * u)))
            theta3, e3, theta4 = (np.asarray(a, dtype=float) for a in (rows.theta3, rows.E3, rows.theta4))
            branch = np.asarray(rows.branch)
            for name, ls in (("high", "-"), ("low", "--")):
                sel = branch == name
                if not sel.any():
                    continue
                # The points of a branch are consecutive in the c.m. angle; the one where the
                # branches meet joins them.
                idx = np.flatnonzero(sel)
                if name == "low" and idx[0] > 0:
                    idx = np.concatenate(([idx[0] - 1], idx))
                text = label + (" (high branch)" if k.two_branches and name == "high" else
                                " (low branch)" if name == "low" else "")
                top.plot(theta3[idx], e3[idx], color=colour, ls=ls, label=text)
                bottom.plot(theta3[idx], theta4[idx], color=colour, ls=ls)
            if k.two_branches:
                for ax in (top, bottom):
                    ax.axvline(k.max_angle, color=colour, lw=0.8, ls=":")
        widest = max(k.max_angle for k in items)
        top.set_xlim(0, widest * 1.02 if widest < 180 else 180)
        bottom.set_ylim(bottom=0)
        top.set_ylabel(f"E3 of {items[0].nuclides[2]} [MeV]" if len({k.nuclides[2] for k in items}) == 1 else "E3 [MeV]")
        bottom.set_ylabel("θ4 of the residual [deg]")
        bottom.set_xlabel("θ3 of the ejectile, laboratory [deg]")
        for ax in (top, bottom):
            ax.grid(True)
        if len(items) > 1 or items[0].two_branches:
            top.legend(loc="best")
        k = items[0]
        fig.suptitle(_reaction_title(k) if len({x.notation for x in items}) == 1 else
                     f"{k.energy:.4g} MeV, {k.mechanics}", fontsize=10)
    return fig


def telescope(experiments, *, de=0, e=None, points=1441, marks=30.0, locus=True):
    """The ΔE-E picture of a detector telescope: for one or a list of Experiments
    (ravost.kinematics.experiment, e.g. one per state of the residual), the energy the
    ejectile leaves in detector layer `de` (ΔE, MeV) against what it leaves in the
    layers behind it (E, MeV; `e` a layer index or a list of them, by default all
    layers after `de`), along the whole angular range. Markers every `marks` degrees of
    the laboratory angle, named on the first curve; the grey line under the curves
    (`locus`) is the ejectile's ΔE-E line through the same stack for every energy, where
    a particle of that kind lies whatever its origin. The curve is broken where it jumps:
    near the angles where the ejectile runs along the target's faces its path in the
    target grows without bound and its energy behind the target falls to nothing.
    Returns the Figure."""
    items = _listed(experiments)
    if not items or not all(isinstance(x, ravost.kinematics.Experiment) for x in items):
        raise ValueError("telescope() draws Experiments (ravost.kinematics.experiment)")
    detectors = items[0].detectors
    if len(detectors) < 2:
        raise ValueError(f"a ΔE-E picture needs at least 2 detector layers; the set-up has {len(detectors)}")
    n_layers = len(detectors)
    de = int(de) + (n_layers if de < 0 else 0)
    es = list(builtins.range(de + 1, n_layers)) if e is None else [int(i) + (n_layers if i < 0 else 0) for i in _listed(e)]
    if not 0 <= de < n_layers or not es or any(not 0 <= i < n_layers or i == de for i in es):
        raise ValueError(f"layers de={de} and e={es} do not fit a stack of {n_layers} layers (0..{n_layers - 1}), "
                         "or name the same layer")
    ejectile = items[0].kinematics.nuclides[2]
    if ejectile == "n":
        raise ValueError("the ejectile is a neutron: it leaves nothing in the detectors")
    fig, (ax,) = _figure()
    kin = [x.kinematics for x in items]
    labels = _labels(kin)
    with style():
        if locus:
            stack = ravost.Stack(ejectile, detectors)
            # Up to beyond the most energetic ejectile: the forward one of the high branch.
            fastest = max(x.kinematics.at_cm(0.0).E3 for x in items)
            energies = np.geomspace(0.05, 1.5 * fastest, 600)
            losses = np.asarray(stack.losses(energies))
            ax.plot(losses[:, es].sum(axis=1), losses[:, de], color="#AAAAAA", lw=1.0, zorder=1,
                    label=f"{ejectile} of any energy")
        u = np.linspace(0.0, 1.0, points)
        cm = 90.0 * (1 - np.cos(np.pi * u))
        named = []
        extent = [0.0, 0.0]  # the largest E and dE of the reactions' curves
        for n, (x, label) in enumerate(zip(items, labels)):
            colour = COLOURS[n % len(COLOURS)]
            rows = x.at_cm(cm)
            lost = np.asarray(rows.ejectile.losses)
            dE, E = lost[:, de], lost[:, es].sum(axis=1)
            # Only where the particle reaches the ΔE layer and goes on into the E layers.
            reached = ~np.asarray(rows.ejectile.stopped_in_target) & (E > 0)
            dE, E = np.where(reached, dE, np.nan), np.where(reached, E, np.nan)
            ax.plot(*_broken(E, dE), color=colour, label=label, zorder=3)
            if np.isfinite(E).any():
                extent = [max(extent[0], np.nanmax(E)), max(extent[1], np.nanmax(dE))]
            if marks:
                angles = np.arange(0.0, 180.0 + 1e-9, marks)
                at = x.at(angles)
                lm = np.asarray(at.ejectile.losses)
                ok = ~np.asarray(at.ejectile.stopped_in_target) & (lm[:, es].sum(axis=1) > 0) & np.isfinite(lm[:, de])
                mx, my = lm[ok][:, es].sum(axis=1), lm[ok][:, de]
                ax.plot(mx, my, ls="none", marker="o", ms=4, color=colour, zorder=4)
                if n == 0:
                    named.extend(zip(angles[ok], mx, my))
        # The reactions' curves fill the axes; the locus goes on beyond them.
        if extent[0] > 0:
            ax.set_xlim(0, 1.1 * extent[0])
            ax.set_ylim(0, 1.6 * extent[1])
        else:
            ax.set_xlim(left=0)
            ax.set_ylim(bottom=0)
        # The angles beside the first curve's markers, leaving out those that would cover
        # one already written.
        placed = []
        for a, px, py in named:
            at = ax.transData.transform((px, py))
            if all(np.hypot(*(at - p)) > 22 for p in placed):
                placed.append(at)
                ax.annotate(f"{a:g}°", (px, py), xytext=(4, 4), textcoords="offset points", fontsize=8,
                            color="#333333", zorder=5)
        ax.grid(True)

        def name(i):
            return _layer_name(detectors[i], "um" if detectors[i].material.density > 0 else "mg/cm2")

        ax.set_xlabel(f"E: energy left in {' + '.join(name(i) for i in es)} [MeV]")
        ax.set_ylabel(f"ΔE: energy left in {name(de)} [MeV]")
        ax.legend(loc="best")
        x = items[0]
        where = f"; {x.target.material.name}, {_num(x.target.thickness)} mg/cm² target" if x.target else ""
        ax.set_title(f"{x.kinematics.notation}, beam {x.energy:.4g} MeV, {x.kinematics.mechanics}{where}" +
                     (f"\nmarkers every {marks:g}° of θ3" if marks else ""), fontsize=10)
    return fig


def _broken(x, y, jump=0.05):
    """x and y with NaN between neighbours further apart than `jump` of the curve's
    extent, so that a line is not drawn across a gap in the sampling."""
    x, y = np.asarray(x, dtype=float), np.asarray(y, dtype=float)
    finite = np.isfinite(x) & np.isfinite(y)
    if finite.sum() < 2:
        return x, y
    span_x = np.ptp(x[finite]) or 1.0
    span_y = np.ptp(y[finite]) or 1.0
    far = (np.abs(np.diff(x)) > jump * span_x) | (np.abs(np.diff(y)) > jump * span_y)
    cut = np.flatnonzero(far) + 1
    return np.insert(x, cut, np.nan), np.insert(y, cut, np.nan)
