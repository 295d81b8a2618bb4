"""The physics bindings: the numbers of the C++ library, arrays equal to scalars, and the
library's errors as ValueError."""

import math
import threading

import numpy as np
import pytest

import ravost

# Two single-precision ulps, relative: the largest difference the library allows between
# its array path and its scalar path.
TWO_FLOAT_ULPS = 2.0**-22


def test_reference_numbers_reach_python_in_their_units(water):
    # He-4 in water: the first row of the range table in the README (E/A = 0.25 MeV/u),
    # and its session's traverse (50 MeV through 100 mg/cm2 leaves 32.00 MeV).
    v = ravost.calculate("He-4", water, 0.25)
    assert v.range == pytest.approx(0.4881, rel=1e-3)  # mg/cm2
    assert v.stopping == pytest.approx(2.022, rel=1e-3)  # MeV/(mg/cm2)
    assert v.rel == pytest.approx(1.669, rel=1e-3)
    assert ravost.range("alpha", water, 0.25) == v.range
    assert ravost.stopping(ravost.Ion(2, 4), water, 0.25) == v.stopping
    assert ravost.rel("He-4", water, 0.25, omega=250.0) == v.rel
    t = ravost.traverse("He-4", [ravost.Layer(water, 100.0)], 50.0)
    assert t.exit_energy == pytest.approx(32.00, abs=0.005)
    assert t.layers[0].loss == pytest.approx(18.00, abs=0.005)


@pytest.mark.parametrize("ion", ["p", "alpha", "12C", "Fe-56", "238U"])
@pytest.mark.parametrize("omega", [50.0, 250.0, 5000.0])
def test_array_results_equal_scalar_ones(ion, omega, mylar, silicon):
    rng = np.random.default_rng(12)
    # Every fit region, the scaled part below 0.1 MeV/u, zero and the model's top.
    energies = np.concatenate([np.exp(rng.uniform(np.log(1e-3), np.log(1e4), 300)), [0.0, 1e4]])
    for material in (mylar, silicon):
        calc = ravost.Calculator(ion, material, omega=omega)
        values = calc.at(energies)
        for name in ("range", "stopping", "rel"):
            scalar = np.array([getattr(calc.at(float(e)), name) for e in energies])
            np.testing.assert_allclose(getattr(values, name), scalar, rtol=TWO_FLOAT_ULPS, atol=0)
        np.testing.assert_array_equal(calc.range(energies), values.range)
        np.testing.assert_array_equal(ravost.rel(ion, material, energies, omega=omega), values.rel)
        np.testing.assert_allclose(calc.range(energies),
                                   [calc.range(float(e)) for e in energies], rtol=TWO_FLOAT_ULPS, atol=0)


def test_arrays_keep_their_shape_and_inputs_convert(water):
    grid = np.geomspace(0.1, 100, 12).reshape(3, 4)
    s = ravost.stopping("12C", water, grid)
    assert s.shape == (3, 4)
    np.testing.assert_array_equal(s.ravel(), ravost.stopping("12C", water, grid.ravel()))
    np.testing.assert_array_equal(ravost.range("12C", water, [1, 2, 3]),
                                  ravost.range("12C", water, np.array([1.0, 2.0, 3.0])))
    np.testing.assert_array_equal(ravost.range("12C", water, grid.T), ravost.range("12C", water, grid).T)
    assert isinstance(ravost.range("12C", water, np.float64(5.0)), float)
    assert ravost.range("12C", water, np.empty(0)).shape == (0,)
    r, s1, rel = ravost.calculate("12C", water, grid)
    assert r.shape == s1.shape == rel.shape == (3, 4)


def test_arrays_are_computed_without_the_gil(water):
    # A second thread keeps computing while the first one sits in a long array call; with
    # the GIL held, the counter could not move during that call.
    energies = np.geomspace(0.1, 1000, 3_000_000)
    calc = ravost.Calculator("12C", water)
    done = threading.Event()
    ticks = []

    def count():
        while not done.is_set():
            ticks.append(calc.range(10.0))

    worker = threading.Thread(target=count)
    worker.start()
    try:
        before = len(ticks)
        calc.at(energies)
        during = len(ticks) - before
    finally:
        done.set()
        worker.join()
    assert during > 0


def test_ions_and_materials(water):
    c = ravost.Ion("12C")
    assert (c.z, c.a, c.name) == (6, 12, "C-12")
    assert c == ravost.Ion("c-12") == ravost.Ion(6, 12)
    assert c.mass == pytest.approx(12.0)
    assert len({c, ravost.Ion(6, 12), ravost.Ion("alpha")}) == 2
    assert water.state == "solid" and not water.gas
    assert water.density == 1.0
    np.testing.assert_allclose(water.atom_fractions, [2 / 3, 1 / 3])
    assert water.mass_fractions.sum() == pytest.approx(1.0)
    assert water.mean_excitation == pytest.approx(73.3, abs=0.1)  # eV
    gas = ravost.Material.from_elements([(7, 14, 2)], state="gas", density=1.165e-3)
    assert gas.gas and gas.name == "N2"
    # A gas takes the gaseous I-values: its range differs from the condensed one's.
    solid = ravost.Material.from_elements([(7, 14, 2)], density=1.165e-3)
    assert ravost.range("p", gas, 5.0) != ravost.range("p", solid, 5.0)
    by_mass = ravost.Material.from_elements([(1, 1.008, 0.111898), (8, 16, 0.888102)], by="mass")
    assert ravost.range("p", by_mass, 10.0) == pytest.approx(ravost.range("p", water, 10.0), rel=1e-5)
    given = ravost.Material.from_elements([(14, 28.086, 1)], mean_excitation=173.0)
    assert given.mean_excitation == pytest.approx(173.0)
    assert water.with_density(2.0).density == 2.0


def test_stack_traverse_and_its_arrays(telescope):
    ion = ravost.Ion("12C")
    t = ravost.traverse(ion, telescope, 600.0)
    assert not t.stopped and t.stop_layer is None and len(t.layers) == 3
    # Each layer starts with what the one before left.
    e = 600.0
    for layer, passage in zip(telescope, t.layers):
        assert passage.entry_energy == e
        assert passage.exit_energy == ravost.energy_behind(ion, layer, e)
        assert passage.loss == pytest.approx(e - passage.exit_energy)
        e = passage.exit_energy
    assert t.exit_energy == e

    stack = ravost.Stack(ion, telescope)
    energies = np.linspace(50.0, 900.0, 40)
    exits = stack.exit_energy(energies)
    losses = stack.losses(energies)
    assert losses.shape == (40, 3)
    for k, energy in enumerate(energies):
        tk = stack.traverse(float(energy))
        assert exits[k] == tk.exit_energy
        assert list(losses[k, : len(tk.layers)]) == [p.loss for p in tk.layers]
        assert not losses[k, len(tk.layers):].any()
    np.testing.assert_allclose(losses.sum(axis=1) + exits, energies, rtol=1e-12)

    stopped = stack.traverse(120.0)
    assert stopped.stopped and stopped.exit_energy == 0
    assert stopped.layers[-1].stop_depth == pytest.approx(
        ravost.range(ion, telescope[stopped.stop_layer].material, stopped.layers[-1].entry_energy / 12))


def test_depth_profile_follows_the_traverse(telescope):
    stack = ravost.Stack("12C", telescope)
    t = stack.traverse(120.0)
    p = stack.profile(120.0, points=50)
    np.testing.assert_allclose(p.boundaries, [0.0, 2.0, 12.0, 82.0])
    assert np.all(np.diff(p.depth) >= 0) and np.all(np.diff(p.energy) <= 0)
    assert p.energy[0] == 120.0 and p.energy[-1] == 0.0
    assert p.stop_layer == t.stop_layer == 2
    assert p.stop_depth == pytest.approx(12.0 + t.layers[2].stop_depth)
    assert p.depth[-1] == pytest.approx(p.stop_depth)
    # The energy at each layer's back is the traverse's exit energy.
    for i, passage in enumerate(t.layers[:-1]):
        at_back = p.energy[(p.layer == i)][-1]
        assert at_back == pytest.approx(passage.exit_energy, rel=1e-9)
    # The Bragg peak: the stopping power rises towards the end of the range and falls.
    last = p.layer == 2
    peak = p.stopping[last].argmax()
    assert p.depth[last][peak] > 12.0 + 0.95 * t.layers[2].stop_depth
    assert p.stopping[last][peak] > 1.5 * p.stopping[last][0] and p.stopping[-1] == 0.0


def test_inverse_solvers_recover_the_forward_calculation(telescope, silicon):
    ion = "12C"
    d = ravost.thickness_for_residual(ion, silicon, 600.0, 250.0)
    assert d and d.why == ""
    assert ravost.energy_behind(ion, ravost.Layer(silicon, float(d)), 600.0) == pytest.approx(250.0, rel=1e-6)
    t = ravost.traverse(ion, telescope, 600.0)
    assert float(ravost.incident_for_residual(ion, telescope, t.exit_energy)) == pytest.approx(600.0, rel=1e-6)
    punch = float(ravost.punch_through(ion, telescope))
    assert ravost.traverse(ion, telescope, punch * 0.999).stopped
    assert not ravost.traverse(ion, telescope, punch * 1.001).stopped
    roots = ravost.incident_for_loss(ion, telescope, 1, 10.0)
    assert roots.below and roots.above
    assert roots.below.value < roots.energy_at_maximum < roots.above.value
    for e in (roots.below.value, roots.above.value):
        assert ravost.traverse(ion, telescope, e).layers[1].loss == pytest.approx(10.0, rel=1e-5)
    assert ravost.incident_for_loss(ion, telescope, -2, 10.0).below.value == roots.below.value
    e = ravost.energy_for_range(ion, silicon, 100.0)
    assert ravost.range(ion, silicon, e.value / 12) == pytest.approx(100.0, rel=1e-6)
    assert ravost.Calculator(ion, silicon).energy_for_range(100.0) == pytest.approx(e.value)

    none = ravost.thickness_for_residual(ion, silicon, 100.0, 200.0)
    assert not none and none.value is None
    assert "above the incident energy" in none.why
    with pytest.raises(ValueError, match="no solution: the residual energy 200 MeV is above"):
        float(none)
    assert not ravost.incident_for_loss(ion, telescope, 1, roots.maximum_loss * 1.01).below


def _errors(water, telescope):
    c = ravost.Calculator("12C", water)
    return [
        (lambda: ravost.Ion("12X"), 'cannot read the ion "12X": no element has the symbol "X"'),
        (lambda: ravost.range("Q-4", water, 1.0), 'cannot read the ion "Q-4"'),
        (lambda: ravost.Ion(0, 1), "ion charge number Z = 0 is outside 1..105"),
        (lambda: ravost.Ion(6, 3), "ion mass number A = 3 is outside 6..500 for Z = 6"),
        (lambda: c.range(-1.0), "the energy -1 MeV/u is negative"),
        (lambda: c.at(np.array([1.0, math.nan])), r"the energy is not a number \(NaN\)"),
        (lambda: ravost.stopping("p", water, [1.0, 2e4]), "above the fit model's limit of 10000 MeV/u"),
        (lambda: ravost.range("p", water, 1.0, model="srim"), 'unknown stopping model "srim"'),
        (lambda: ravost.range("p", water, 1.0, omega=0.0), "omega 0 eV is outside"),
        (lambda: ravost.Material.from_elements([]), "material has no elements"),
        (lambda: ravost.Material.from_elements([(120, 300, 1)]), "element 1: Z = 120 is outside 1..105"),
        (lambda: ravost.Material.from_elements([(1, 1, -2)]), "the amount -2 is not a positive number"),
        (lambda: ravost.Material.from_elements([(1, 1, 1)], state="plasma"), 'unknown state "plasma"'),
        (lambda: ravost.Material.from_elements([(1, 1, 1)], density=0.0), "the density 0 g/cm3"),
        (lambda: ravost.traverse("p", telescope, -5.0), "the energy -5 MeV is not a number >= 0"),
        (lambda: ravost.Stack("p", [ravost.Layer(water, -1.0)]), "layer 1: the thickness -1 mg/cm2"),
        (lambda: ravost.incident_for_loss("p", telescope, 3, 1.0), "layer index 3 is outside the stack of 3"),
        (lambda: ravost.Stack("p", telescope).profile(10.0, points=1), "points must be at least 2"),
    ]


def test_errors_raise_value_error_with_the_librarys_message(water, telescope):
    for call, message in _errors(water, telescope):
        with pytest.raises(ValueError, match=message):
            call()


def test_wrong_types_raise_type_error(water):
    with pytest.raises(TypeError):
        ravost.range(12, water, 1.0)
    with pytest.raises(TypeError):
        ravost.range("p", water, ["a", 1.0])
    with pytest.raises(TypeError):
        ravost.traverse("p", [ravost.Layer(water, 1.0)], [1.0, 2.0])


def test_docstrings_name_their_units():
    for name in ravost.__all__:
        obj = getattr(ravost, name)
        assert obj.__doc__ and obj.__doc__.strip(), name
    for name in ("range", "stopping", "rel", "calculate"):
        assert "MeV/u" in getattr(ravost, name).__doc__
    for name in ("traverse", "thickness_for_residual", "punch_through", "energy_behind"):
        assert "MeV" in getattr(ravost, name).__doc__
