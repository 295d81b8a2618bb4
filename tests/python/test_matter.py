"""Materials, layers and quantities as text through the matter layer, and the same numbers
as the ravost command for the same question."""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

import ravost


def test_materials_by_name_formula_and_options():
    mylar = ravost.Material("mylar")
    assert (mylar.name, mylar.state, mylar.density) == ("mylar", "solid", 1.4)
    assert ravost.Material("G4_MYLAR").elements == mylar.elements
    water = ravost.Material("H2O", density=1.0)
    assert [z for z, _, _ in water.elements] == [1, 8]
    np.testing.assert_allclose(water.atom_fractions, [2 / 3, 1 / 3])
    assert ravost.Material("CH2 0.93g/cm3").density == ravost.Material("CH2", density="0.93 g/cm3").density == 0.93
    # A gas at a pressure: the ideal gas law, the same through text and keywords.
    gas = ravost.Material("isobutane 50mbar")
    assert gas.gas
    assert ravost.Material("isobutane", pressure=5000.0).density == gas.density
    assert ravost.Material("isobutane", pressure="50 mbar", temperature="20 degC").density == \
        pytest.approx(gas.density, rel=1e-12)
    molar = 4 * 12.011 + 10 * 1.008  # g/mol, C4H10
    assert gas.density == pytest.approx(5000 * molar / (8.314462618 * 293.15) * 1e-6, rel=1e-3)  # g/cm3
    si173 = ravost.Material("Si", mean_excitation="173 eV")
    assert si173.mean_excitation == pytest.approx(173.0)
    # Which I-value the model takes is said: the one given, or its own.
    assert si173.mean_excitation_given and not ravost.Material("Si").mean_excitation_given
    assert repr(ravost.Material("mylar I=78.7eV")).endswith("I=78.7 eV given)")
    assert repr(mylar).endswith(" eV model)")
    assert ravost.Material("H2O", state="gas", density=0.6e-3).gas


def test_layers_and_thicknesses_with_units():
    si = ravost.Material("Si")
    assert ravost.Layer("Si 300um").thickness == pytest.approx(0.1 * 300 * 2.33)  # mg/cm2
    assert ravost.Layer("Si", "300 um").thickness == ravost.Layer("Si 300um").thickness
    assert ravost.Layer(si, 69.9).thickness == 69.9
    assert ravost.Layer("isobutane 50mbar 6cm").thickness == pytest.approx(
        ravost.Material("isobutane 50mbar").density * 6e4 * 0.1)
    assert ravost.Layer("C 1mg/cm2").thickness == 1.0
    stack = ["mylar 2um", ("isobutane 50mbar", "6 cm"), ravost.Layer(si, "300 um")]
    by_text = ravost.traverse("12C", stack, "600 MeV")
    by_value = ravost.traverse("12C", [ravost.Layer("mylar", 0.28), ravost.Layer("isobutane 50mbar 6cm"),
                                       ravost.Layer(si, 69.9)], 600.0)
    assert by_text.exit_energy == pytest.approx(by_value.exit_energy, rel=1e-12)


def test_energies_omega_and_output_units_as_text():
    e = np.array([10.0, 10.0, 1000 / 12])
    np.testing.assert_array_equal(ravost.range("12C", "mylar", ["10 MeV/u", "120 MeV", "1 GeV"]),
                                  ravost.range("12C", "mylar", e))
    assert ravost.stopping("12C", "mylar", "120 MeV") == ravost.stopping("12C", "mylar", 10.0)
    assert ravost.stopping("12C", "mylar", "10 AMeV") == ravost.stopping("12C", "mylar", 10.0)
    assert ravost.rel("12C", "water", 10.0, omega="1 keV") == ravost.rel("12C", "water", 10.0, omega=1000.0)
    r = ravost.range("alpha", "Si", e)
    np.testing.assert_allclose(ravost.range("alpha", "Si", e, unit="um"), ravost.Material("Si").to_micrometres(r))
    np.testing.assert_allclose(ravost.range("alpha", "Si", e, unit="mm"), ravost.Material("Si").to_micrometres(r) / 1000)
    np.testing.assert_allclose(ravost.range("alpha", "Si", e, unit="g/cm2"), r / 1000)
    assert ravost.Calculator("alpha", "Si").range(5.0, unit="um") == ravost.range("alpha", "Si", 5.0, unit="um")
    d = ravost.thickness_for_residual("12C", "Si", "600 MeV", "25 MeV/u")  # 600 MeV -> 300 MeV
    assert d.value == ravost.thickness_for_residual("12C", "Si", 600.0, 300.0).value
    assert ravost.thickness_for_residual("12C", "Si", 600.0, 300.0, unit="um").value == pytest.approx(
        ravost.Material("Si").to_micrometres(d.value))
    assert ravost.energy_behind("12C", ("Si", d.value), "600 MeV") == pytest.approx(300.0, rel=1e-6)
    assert float(ravost.energy_for_range("alpha", "Si", "30 um")) == pytest.approx(
        float(ravost.energy_for_range("alpha", "Si", 0.1 * 30 * 2.33)))


def test_the_material_table():
    found = ravost.materials("iodide")
    names = [t.short_name for t in found]
    assert "CsI" in names and "NaI" in names
    assert all("I" in t.formula for t in found)
    csi = next(t for t in found if t.short_name == "CsI")
    assert (csi.state, csi.formula) == ("solid", "CsI")
    assert ravost.Material(csi.short_name).density == csi.density
    assert len(ravost.materials()) > len(found)


@pytest.mark.parametrize("call, message", [
    (lambda: ravost.Material("mylr"), 'no material named "mylr"; did you mean "mylar"?'),
    (lambda: ravost.range("12C", "C2Xx4", 1.0), 'unknown element "Xx"'),
    (lambda: ravost.range("12C", "mylar", "10 MeV/m"), 'unit "MeV/m" is not an energy unit'),
    (lambda: ravost.range("12C", "mylar", "600"), '"600" has no unit'),
    (lambda: ravost.Layer("Si"), 'no thickness in "Si"'),
    (lambda: ravost.Layer("Si", "3 mg/cm"), 'unit "mg/cm" is not a thickness unit'),
    (lambda: ravost.range("p", "Si", 1.0, unit="furlong"), 'unit "furlong" is not a thickness unit'),
    (lambda: ravost.range("p", "H2O", 1.0, unit="um"), 'needs the density of "H2O"'),
    (lambda: ravost.Material("isobutane", pressure="-5 mbar"), "pressure must be positive"),
    (lambda: ravost.rel("p", "Si", 1.0, omega="1 keV/u"), "omega is an electron energy"),
])
def test_errors_of_the_matter_layer_raise_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def _ravost_command(*args):
    program = os.environ.get("RAVOST_BIN")
    if not program:
        pytest.skip("RAVOST_BIN is not set: the ravost program is not part of this build")
    out = subprocess.run([program, *args, "--format", "json"], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def test_the_same_numbers_as_the_ravost_command():
    # One number, one computation: Python and the command line ask the same core.
    rows = _ravost_command("range", "12C", "mylar", "10MeV/u", "120MeV", "2GeV")["rows"]
    values = ravost.calculate("12C", "mylar", ["10MeV/u", "120MeV", "2GeV"])
    assert [r["R"] for r in rows] == list(values.range)
    assert [r["S"] for r in rows] == list(values.stopping)
    assert [r["REL"] for r in rows] == list(values.rel)
    assert [r["R_um"] for r in rows] == list(ravost.range("12C", "mylar", ["10MeV/u", "120MeV", "2GeV"], unit="um"))
    layers = ["mylar 2um", "isobutane 50mbar 6cm", "Si 300um"]
    rows = _ravost_command("stack", "12C", "600MeV", *[a for layer in layers for a in ("--layer", layer)])["rows"]
    t = ravost.traverse("12C", layers, "600 MeV")
    assert [(r["entry"], r["loss"], r["exit"]) for r in rows] == [(p.entry_energy, p.loss, p.exit_energy)
                                                                  for p in t.layers]


def test_the_documented_command_line():
    out = subprocess.run([sys.executable, "-c", "import ravost; print(ravost.range('12C', 'mylar', '10 MeV/u'))"],
                         check=True, capture_output=True, text=True)
    assert float(out.stdout) == ravost.range(ravost.Ion(6, 12), "mylar", 10.0) == pytest.approx(44.48, abs=0.01)
