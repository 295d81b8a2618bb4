"""The beam's spread in Python: the command line's numbers, the textbook formulas for thin
layers, the arrays over many energies equal to single traverses, and bad options."""

import json
import math
import os
import subprocess

import numpy as np
import pytest

import ravost

README_STACK = ["mylar 2um", "isobutane 50mbar 6cm", "Si 300um"]

# Particle Data Group constants.
K = 0.307075  # MeV cm2/mol, 4 pi N_A r_e^2 m_e c^2
ME = 0.51099895  # MeV
U = 931.49410242  # MeV
C = 29.9792458  # cm/ns


def test_the_same_spread_as_the_ravost_command():
    program = os.environ.get("RAVOST_BIN")
    if not program:
        pytest.skip("RAVOST_BIN is not set: the ravost program is not part of this build")
    args = [a for layer in README_STACK for a in ("--layer", layer)]
    for energy, extra, kw in (("50MeV/u", [], {}),
                              ("10MeV/u", ["--charge", "4", "--straggling", "bohr", "--sigma-e", "0.3MeV",
                                           "--sigma-theta", "2"],
                               dict(charge=4, straggling="bohr", sigma_e="0.3 MeV", sigma_theta=2.0))):
        out = subprocess.run([program, "stack", "12C", energy, *args, *extra, "--format", "json"], check=True,
                             capture_output=True, text=True)
        rows = json.loads(out.stdout)["rows"]
        t = ravost.traverse_beam("12C", README_STACK, energy, **kw)
        assert len(t) == len(rows) == 3
        columns = {"exit": "exit_energy", "sigma_E": "sigma_e", "sigma_stop": "sigma_stop",
                   "sigma_theta": "sigma_theta", "tof": "tof", "tof_sum": "tof_sum", "beta": "beta",
                   "gamma": "gamma", "p": "p", "Brho": "brho"}
        for cli, py in columns.items():
            got = [None if math.isnan(v) else v for v in getattr(t, py)]
            assert got == [r[cli] for r in rows], cli
        assert t.time == rows[-1]["tof_sum"]


def test_a_thin_layer_spreads_the_energy_as_bohr_says():
    # 100 MeV protons through 1 mg/cm2: the energy stays put, so the variance is the
    # rate times the thickness, the rate Bohr's with the relativistic and finite-mass
    # factors.
    p = ravost.beam("p", 100.0)
    mass = p.p / (p.beta * p.gamma)
    for name in ("water", "Si", "mylar"):
        material = ravost.Material(name)
        bohr = (K * ME / material.a_over_z * p.gamma**2 * (1 - p.beta**2 / 2)
                / (1 + 2 * p.gamma * ME / mass + (ME / mass) ** 2)) * 1e-3  # MeV2 per mg/cm2
        c = ravost.Calculator("p", material)
        assert c.straggling_rate(100.0, straggling="bohr") == pytest.approx(bohr, rel=1e-4)
        t = ravost.traverse_beam("p", [ravost.Layer(material, 1.0)], 100.0, straggling="bohr")
        assert t.sigma_e[0] == t.own_sigma_e[0] == pytest.approx(math.sqrt(bohr), rel=1e-4)
        # A light ion: Lindhard and Sorensen's correction is small.
        assert c.straggling_rate(100.0) == pytest.approx(bohr, rel=2e-3)
    rates = ravost.Calculator("12C", "Si").straggling_rate(np.array([[1.0, 10.0], [100.0, 1000.0]]))
    assert rates.shape == (2, 2) and np.all(rates > 0)


def test_highland_angle_and_radiation_length_of_water():
    water = ravost.Material("water")
    assert water.radiation_length == pytest.approx(36.08, rel=1e-3)  # g/cm2, the PDG's value
    p = ravost.beam("p", 100.0)

    def highland(pbeta, beta, x):  # mrad
        return 13.6 / pbeta * math.sqrt(x) * (1 + 0.038 * math.log(x / beta**2)) * 1e3

    thin = ravost.traverse_beam("p", [ravost.Layer(water, 10.0)], 100.0)
    assert thin.radiation_lengths[0] == pytest.approx(0.010 / 36.08, rel=1e-3)
    assert thin.sigma_theta[0] == pytest.approx(highland(p.p * p.beta, p.beta, 0.010 / 36.08), rel=2e-3)
    # The textbook case, 1 g/cm2: 11.04 mrad with the entry's p beta; the protons slow
    # down on the way, so the integrated angle lies between that and the exit's value.
    thick = ravost.traverse_beam("p", [ravost.Layer(water, 1000.0)], 100.0)
    out = ravost.beam("p", thick.exit_energy[0])
    assert highland(p.p * p.beta, p.beta, 1 / 36.08) == pytest.approx(11.04, abs=0.01)
    assert highland(p.p * p.beta, p.beta, 1 / 36.08) < thick.sigma_theta[0] < highland(out.p * out.beta, out.beta,
                                                                                        1 / 36.08)


def test_rigidity_and_time_of_flight_of_a_fully_stripped_ion():
    # 12C at 50 MeV/u: the bare nucleus is 12 u less six electrons (and their 1 keV of
    # binding).
    mass = 12 * U - 6 * ME + 0.00103
    gamma = 1 + 600.0 / mass
    beta = math.sqrt(1 - 1 / gamma**2)
    momentum = mass * beta * gamma
    b = ravost.beam("12C", "50 MeV/u")
    assert (b.gamma, b.beta, b.p) == pytest.approx((gamma, beta, momentum), rel=1e-7)
    assert b.brho == pytest.approx(momentum / (6 * 299.792458), rel=1e-7)  # T m
    # C4+ keeps two electrons.
    q4 = ravost.beam("12C", 600.0, charge=4)
    mass4 = mass + 2 * ME
    assert q4.brho == pytest.approx(mass4 * math.sqrt((1 + 600.0 / mass4) ** 2 - 1) / (4 * 299.792458), rel=1e-7)
    # 1 um of silicon: the length over the speed.
    t = ravost.traverse_beam("12C", ["Si 1um"], 600.0)
    assert t.tof[0] == t.time == pytest.approx(1e-4 / (beta * C), rel=1e-4)  # ns
    assert t.incident.brho == b.brho
    # No density, no length: the time is unknown from that layer on.
    t = ravost.traverse_beam("12C", ["Si 1um", ravost.Layer(ravost.Material.from_elements([(6, 12.011, 1)]), 1.0),
                                     "Si 1um"], 600.0)
    assert np.isfinite(t.tof[0]) and np.isnan(t.tof[1]) and np.isfinite(t.tof[2])
    assert np.isnan(t.tof_sum[1:]).all() and t.time is None


def test_arrays_over_energies_equal_single_traverses():
    stack = ravost.Stack("12C", README_STACK, sigma_e=0.2, sigma_theta=1.0)
    energies = np.array([[5.0, 200.0], [600.0, 1200.0]])  # 5 MeV stops in the isobutane
    s = stack.spread(energies)
    assert s.sigma_e.shape == s.tof.shape == (2, 2, 3)
    assert s.energy is not energies and np.array_equal(s.energy, energies)
    for index in np.ndindex(energies.shape):
        t = stack.traverse_beam(float(energies[index]))
        n = len(t)
        for name in ("entry_energy", "exit_energy", "sigma_e", "sigma_stop", "sigma_theta", "tof_sum", "brho",
                     "kappa"):
            np.testing.assert_array_equal(getattr(s, name)[index][:n], getattr(t, name), err_msg=name)
            assert np.isnan(getattr(s, name)[index][n:]).all()  # behind the stop
    stopped = stack.traverse_beam(5.0)
    assert stopped.stop_layer == 1 and len(stopped) == 2
    assert np.isnan(stopped.sigma_e[1]) and stopped.sigma_stop[1] > 0 and np.isnan(stopped.sigma_stop[0])
    assert stopped.stop_depth[1] == stopped.mean.layers[1].stop_depth
    # One energy: one row per layer.
    assert stack.spread("600 MeV").sigma_e.shape == (3,)
    # The incident spread enters: more than the straggling alone.
    assert (s.sigma_e[1, 0] > ravost.Stack("12C", README_STACK).spread(600.0).sigma_e).all()


def test_range_straggling_of_protons_in_water():
    # About 1.1 % of the range for therapy protons (ICRU 49; Bortfeld's 0.012 R^0.935).
    c = ravost.Calculator("p", "water")
    energies = np.array([70.0, 150.0, 230.0])
    sigma = c.range_straggling(energies)
    ranges = c.range(energies)
    assert sigma.shape == (3,)
    np.testing.assert_allclose(sigma / ranges, 0.012 * (ranges / 1000) ** -0.065, rtol=0.08)
    # The one-layer stack's stop-depth spread is the same integral.
    t = ravost.traverse_beam("p", [ravost.Layer("water", 50000.0)], 150.0)
    assert t.sigma_stop[0] == pytest.approx(float(sigma[1]), rel=1e-9)


def test_the_profile_carries_the_spread_to_each_layer_boundary():
    stack = ravost.Stack("alpha", ["mylar 2um", "Si 50um", "Si 1mm"])
    profile = stack.profile(40.0, points=50)
    t = stack.traverse_beam(40.0)
    depth, sigma = np.asarray(profile.depth), np.asarray(profile.sigma_energy)
    for k, back in enumerate(profile.boundaries[1:3]):
        at = np.flatnonzero(np.isclose(depth, back, rtol=0, atol=1e-9))
        assert sigma[at[0]] == pytest.approx(t.sigma_e[k], rel=1e-3)
    assert sigma[0] == 0 and np.isnan(sigma[-1])  # the stop


@pytest.mark.parametrize("kw, error, message", [
    (dict(charge=7), ValueError, "charge state 7 of C-12 is not in 1..6"),
    (dict(charge=2.5), TypeError, "charge must be an int"),
    (dict(straggling="landau"), ValueError, 'no straggling theory named "landau"'),
    (dict(sigma_e=-0.1), ValueError, "sigma_e: the incident energy spread -0.1 MeV"),
    (dict(sigma_e="1 mbar"), ValueError, "mbar"),
    (dict(sigma_theta=float("nan")), ValueError, "sigma_theta: the incident angular spread nan mrad"),
])
def test_bad_spread_options_are_named(kw, error, message):
    with pytest.raises(error, match=message):
        ravost.Stack("12C", README_STACK, **kw)
    with pytest.raises(error, match=message):
        ravost.traverse_beam("12C", README_STACK, 600.0, **kw)


def test_the_record_reads_as_a_table():
    text = repr(ravost.traverse_beam("12C", README_STACK, "50 MeV/u"))
    lines = text.splitlines()
    assert lines[0] == "BeamTraversal(600 MeV in, Lindhard-Sorensen straggling)"
    assert lines[-1].split() == ["2", "574.217", "0.469573", "4.07665", "0.638443"]
