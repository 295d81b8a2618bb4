"""The figures: each writes a PNG of the size asked for, with the curves' colours where
the numbers put them."""

import io

import numpy as np
import pytest

matplotlib = pytest.importorskip(
    "matplotlib", reason="matplotlib is not installed: the plot tests need python3-matplotlib")
from matplotlib import colors as mcolors  # noqa: E402
from matplotlib import image as mimage  # noqa: E402

import ravost  # noqa: E402
from ravost import kinematics, plot  # noqa: E402

DPI = 100


def png(fig):
    """The figure written as PNG and read back: its pixels as rows of RGB in 0..1."""
    fig.canvas.draw()
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=DPI)
    assert buffer.getvalue()[:8] == b"\x89PNG\r\n\x1a\n"
    buffer.seek(0)
    return mimage.imread(buffer, format="png")[:, :, :3]


def assert_size(pixels, fig):
    width, height = fig.get_size_inches() * DPI
    assert pixels.shape[:2] == (round(height), round(width))


def colour_near(pixels, ax, x, y, colour, radius=3):
    """Whether a pixel of `colour` lies within `radius` pixels of data point (x, y)."""
    px, py = ax.transData.transform((x, y))
    row, col = int(round(pixels.shape[0] - py)), int(round(px))
    patch = pixels[max(row - radius, 0): row + radius + 1, max(col - radius, 0): col + radius + 1]
    rgb = np.array(mcolors.to_rgb(colour))
    return bool((np.abs(patch - rgb).max(axis=2) < 0.08).any())


def assert_curve(pixels, ax, xs, ys, colour):
    missing = [(x, y) for x, y in zip(xs, ys) if not colour_near(pixels, ax, x, y, colour)]
    assert not missing, f"no {colour} pixels at {missing}"


def test_stopping_power_curves_of_several_ions(water):
    ions = ["p", "alpha", "12C"]
    fig = plot.stopping(ions, water, with_rel=True)
    pixels = png(fig)
    assert_size(pixels, fig)
    ax = fig.axes[0]
    assert ax.get_xscale() == ax.get_yscale() == "log"
    energies = [0.3, 3.0, 30.0, 300.0]
    for n, ion in enumerate(ions):
        assert_curve(pixels, ax, energies, ravost.stopping(ion, water, np.array(energies)), plot.COLOURS[n])
    # Below 0.1 MeV/u the range fit only scales: that stretch is shaded.
    assert colour_near(pixels, ax, 0.02, ax.get_ylim()[0] * 1.5, plot._OUTSIDE, radius=1)
    assert not colour_near(pixels, ax, 0.5, ax.get_ylim()[0] * 1.5, plot._OUTSIDE, radius=1)


def test_evaluated_model_curves_start_where_the_model_does(water):
    # Carbon's tables start at 0.025 MeV/u, above the plot's first energy: its curve starts
    # there, and the model's numbers are the ones drawn.
    fig = plot.stopping(["p", "12C"], water, model="evaluated")
    pixels = png(fig)
    ax = fig.axes[0]
    energies = [0.03, 0.3, 3.0, 30.0, 300.0]
    for n, ion in enumerate(["p", "12C"]):
        assert_curve(pixels, ax, energies, ravost.stopping(ion, water, np.array(energies), model="evaluated"),
                     plot.COLOURS[n])
    assert ravost.Calculator("12C", water, model="evaluated").validity == (0.025, 1000.0)


def test_range_and_rel_curves_in_several_materials(water, mylar, silicon):
    materials = [water, mylar, silicon]
    energies = np.array([0.5, 5.0, 50.0])
    fig = plot.range("12C", materials, unit="um")
    pixels = png(fig)
    assert_size(pixels, fig)
    for n, material in enumerate(materials):
        assert_curve(pixels, fig.axes[0], energies,
                     material.to_micrometres(ravost.range("12C", material, energies)), plot.COLOURS[n])
    fig = plot.rel("alpha", materials, np.geomspace(0.2, 200, 100), omega=1000.0)
    pixels = png(fig)
    for n, material in enumerate(materials):
        assert_curve(pixels, fig.axes[0], energies, ravost.rel("alpha", material, energies, omega=1000.0),
                     plot.COLOURS[n])
    assert "1000 eV" in fig.axes[0].get_ylabel()


def test_traverse_shows_energy_and_stopping_against_depth(telescope):
    fig = plot.traverse("12C", telescope, 120.0)
    pixels = png(fig)
    assert_size(pixels, fig)
    top, bottom = fig.axes[:2]
    stack = ravost.Stack("12C", telescope)
    t = stack.traverse(120.0)
    # Energy at each layer's front and inside the last one.
    fronts = [0.0, 2.0, 12.0]
    assert_curve(pixels, top, fronts, [p.entry_energy for p in t.layers], plot.COLOURS[0])
    assert_curve(pixels, bottom, [1.0, 7.0, 40.0],
                 [ravost.stopping("12C", layer.material, ravost.energy_behind("12C", ravost.Layer(layer.material, d), e) / 12)
                  for layer, d, e in zip(telescope, (1.0, 5.0, 28.0), (120.0, t.layers[1].entry_energy,
                                                                        t.layers[2].entry_energy))],
                 plot.COLOURS[1])
    stop = 12.0 + t.layers[2].stop_depth
    assert colour_near(pixels, top, stop, top.get_ylim()[1] * 0.25, plot._STOP)
    assert colour_near(pixels, bottom, stop, bottom.get_ylim()[1] * 0.25, plot._STOP)
    # A shade of its own behind each layer, and the layers named in order in the key.
    for i, x in enumerate((1.0, 7.0, 70.0)):
        assert colour_near(pixels, top, x, top.get_ylim()[1] * 0.9, plot._LAYER_SHADES[i], radius=1)
        assert colour_near(pixels, bottom, x, bottom.get_ylim()[1] * 0.9, plot._LAYER_SHADES[i], radius=1)
    names = [t.get_text() for t in top.get_legend().get_texts()]
    assert names == ["1: mylar, 2 mg/cm²", "2: Si, 10 mg/cm²", "3: Si, 70 mg/cm²"]


def test_traverse_through_the_stack_in_micrometres(telescope, silicon):
    fig = plot.traverse("alpha", telescope, 100.0, depth="um")
    pixels = png(fig)
    top = fig.axes[0]
    assert top.get_xlim()[1] == pytest.approx(sum(l.material.to_micrometres(l.thickness) for l in telescope))
    t = ravost.traverse("alpha", telescope, 100.0)
    assert not t.stopped
    x = telescope[0].material.to_micrometres(2.0) + silicon.to_micrometres(10.0)
    assert_curve(pixels, top, [x], [t.layers[2].entry_energy], plot.COLOURS[0])


def test_kinematics_both_branches():
    k = kinematics.ratio(1000, 197, 12, 197 / 12)
    fig = plot.kinematics(k)
    pixels = png(fig)
    assert_size(pixels, fig)
    top, bottom = fig.axes[:2]
    for branch in (1, -1):
        angles = np.array([0.2, 0.5, 0.8]) * k.TETMAX
        rows = k.at(angles, branch)
        assert_curve(pixels, top, angles, rows.E3, plot.COLOURS[0])
        assert_curve(pixels, bottom, angles, rows.TET4, plot.COLOURS[0])
    styles = {line.get_linestyle() for line in top.lines if line.get_color() == plot.COLOURS[0]}
    assert {"-", "--"} <= styles


def test_kinematics_of_several_ratios():
    ratios = [kinematics.ratio(100, 12, 197, r) for r in (12 / 197, 0.5, 1.0)]
    fig = plot.kinematics(ratios)
    pixels = png(fig)
    angles = [20.0, 90.0, 150.0]
    for n, k in enumerate(ratios):
        assert_curve(pixels, fig.axes[0], angles, k.at(np.array(angles)).E3, plot.COLOURS[n])


def test_reaction_both_branches_and_several_states():
    gold = kinematics.reaction("12C(197Au,197Au)", "1 GeV")
    fig = plot.reaction(gold)
    pixels = png(fig)
    assert_size(pixels, fig)
    top, bottom = fig.axes[:2]
    angles = np.array([0.2, 0.5, 0.8]) * gold.max_angle
    for branch in ("high", "low"):
        rows = gold.at(angles, branch)
        assert_curve(pixels, top, angles, rows.E3, plot.COLOURS[0])
        assert_curve(pixels, bottom, angles, rows.theta4, plot.COLOURS[0])
    assert {"-", "--"} <= {line.get_linestyle() for line in top.lines}
    states = [kinematics.reaction("12C(d,p)13C", "15 MeV", excitation=ex) for ex in (0.0, 3.09)]
    fig = plot.reaction(states)
    pixels = png(fig)
    angles = np.array([20.0, 90.0, 150.0])
    for n, r in enumerate(states):
        assert_curve(pixels, fig.axes[0], angles, r.at(angles).E3, plot.COLOURS[n])
    with pytest.raises(ValueError, match="draws ReactionKinematics"):
        plot.reaction(kinematics.ratio(100, 12, 197, 1.0))


def test_telescope_dE_against_E():
    states = [kinematics.experiment("12C(d,p)13C", "15 MeV", excitation=ex, target_layer="C 1mg/cm2",
                                    detectors=["Si 20um", "Si 3mm"]) for ex in (0.0, 3.09)]
    fig = plot.telescope(states)
    pixels = png(fig)
    assert_size(pixels, fig)
    ax = fig.axes[0]
    # 3 mm stop the protons: both states lie on the protons' line, the excited one over
    # the ground state where their energies overlap, the ground state alone above 14.4 MeV.
    for n, (x, angles) in enumerate(zip(states, ([20.0, 60.0], [20.0, 60.0, 140.0]))):
        losses = x.at(np.array(angles)).ejectile.losses
        assert_curve(pixels, ax, losses[:, 1], losses[:, 0], plot.COLOURS[n])
    with pytest.raises(ValueError, match="at least 2 detector layers"):
        plot.telescope(kinematics.experiment("12C(d,p)", 15.0, detectors=["Si 20um"]))
    with pytest.raises(ValueError, match="neutron"):
        plot.telescope(kinematics.experiment("12C(d,n)", 15.0, detectors=["Si 20um", "Si 1mm"]))


def test_draws_into_given_axes(water):
    import matplotlib.figure

    fig = matplotlib.figure.Figure(figsize=(4, 3))
    ax = fig.subplots()
    assert plot.stopping("p", water, ax=ax) is fig
    pixels = png(fig)
    assert pixels.shape[:2] == (300, 400)
    assert_curve(pixels, ax, [1.0, 10.0], ravost.stopping("p", water, np.array([1.0, 10.0])), plot.COLOURS[0])


def test_bad_arguments(water):
    with pytest.raises(ValueError, match='unknown quantity "speed"'):
        plot.curves("speed", "p", water)
    with pytest.raises(ValueError, match="energies must be"):
        plot.stopping("p", water, [-1.0, 1.0])
    with pytest.raises(ValueError, match="unknown widths"):
        plot.traverse("p", ["Si 1um"], 10.0, widths="log")
    with pytest.raises(ValueError, match='unknown depth unit "km"'):
        plot.traverse("p", [ravost.Layer(water, 1.0)], 10.0, depth="km")
    no_density = ravost.Material.from_elements([(14, 28.086, 1)])
    with pytest.raises(ValueError, match="needs the density"):
        plot.traverse("p", [ravost.Layer(no_density, 1.0)], 10.0, depth="um")


def test_traverse_with_equal_widths():
    layers = ["mylar 2um", "isobutane 50mbar 6cm", "Si 50um", "Si 1mm"]
    fig = plot.traverse("12C", layers, "600 MeV", widths="equal")
    pixels = png(fig)
    top, bottom = fig.axes[:2]
    assert top.get_xlim() == (0.0, 4.0)
    t = ravost.traverse("12C", layers, "600 MeV")
    # Each layer's front at its index; the labels say the real depths.
    assert_curve(pixels, top, [0, 1, 2, 3], [p.entry_energy for p in t.layers], plot.COLOURS[0])
    labels = [t.get_text() for t in bottom.get_xticklabels()]
    bounds = np.cumsum([0] + [ravost.Layer(l).thickness for l in layers])
    assert labels == [f"{b:.6g}" for b in bounds]


def test_figures_go_through_pyplot_when_the_caller_uses_it(water):
    import matplotlib.pyplot as plt

    fig = plot.stopping("p", water)
    try:
        assert fig.number in plt.get_fignums()
    finally:
        plt.close(fig)


def test_spread_draws_the_energy_band_and_the_stop_depths_spread():
    layers = ["water 5cm", "water 3cm"]
    fig = plot.spread("p", layers, 100.0, depth="um")
    pixels = png(fig)
    assert_size(pixels, fig)
    top, bottom = fig.axes[:2]
    stack = ravost.Stack("p", layers)
    profile = stack.profile(100.0, points=200)
    t = stack.traverse_beam(100.0)
    water = ravost.Material("water")
    x = water.to_micrometres(np.asarray(profile.depth))
    e, sigma = np.asarray(profile.energy), np.asarray(profile.sigma_energy)
    picks = [np.argmin(np.abs(x - d)) for d in (20000.0, 60000.0, 76000.0)]
    assert_curve(pixels, top, x[picks], e[picks], plot.COLOURS[0])
    assert_curve(pixels, bottom, x[picks], sigma[picks], plot.COLOURS[1])
    # Near the end the band is wide: filled half a sigma above the mean, bare two above.
    k = picks[-1]
    assert sigma[k] > 3
    shade = plot._LAYER_SHADES[1]
    assert not colour_near(pixels, top, x[k], e[k] + sigma[k] / 2, shade, radius=1)
    assert colour_near(pixels, top, x[k], e[k] + 2 * sigma[k], shade, radius=1)
    # The stop depth and its spread (range straggling) named as the traverse gives them.
    stop_um = 50000.0 + water.to_micrometres(t.stop_depth[1])
    spread_um = water.to_micrometres(t.sigma_stop[1])
    texts = [a.get_text() for a in bottom.texts]
    assert f"stops at {plot._num(stop_um)} ± {plot._num(spread_um)} µm" in texts
    assert colour_near(pixels, bottom, stop_um, bottom.get_ylim()[1] * 0.5, plot._STOP)
    # Through the stack: the energy and its spread behind it.
    fig = plot.spread("12C", ["mylar 2um", "isobutane 50mbar 6cm", "Si 300um"], "50 MeV/u", widths="equal")
    t = ravost.traverse_beam("12C", ["mylar 2um", "isobutane 50mbar 6cm", "Si 300um"], "50 MeV/u")
    assert f"{plot._num(t.exit_energy[2])} ± {plot._num(t.sigma_e[2])} MeV behind" in [a.get_text() for a in
                                                                                       fig.axes[0].texts]
