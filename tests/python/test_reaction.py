"""Reactions between named nuclides in Python: the kintab command's numbers, both branches,
arrays against single angles, the missing mass, the set-up's passages, and the errors."""

import json
import math
import os
import subprocess

import numpy as np
import pytest

from ravost import kinematics

TELESCOPE = dict(excitation="3.09 MeV", target_layer="C 1mg/cm2", detectors=["Si 20um", "Si 1mm"])
TELESCOPE_ARGS = ["--excitation", "3.09MeV", "--target-layer", "C 1mg/cm2", "--detector", "Si 20um",
                  "--detector", "Si 1mm"]


def _kintab(*args):
    program = os.environ.get("KINTAB_BIN")
    if not program:
        pytest.skip("KINTAB_BIN is not set: the kintab program is not part of this build")
    out = subprocess.run([program, "reaction", *args, "--format", "json"], check=True, capture_output=True,
                         text=True)
    return json.loads(out.stdout)


def _column(rows, name):
    return [math.nan if r[name] is None else r[name] for r in rows]


@pytest.mark.parametrize("notation, energy, options, args", [
    ("12C(d,p)13C", "15 MeV", {}, []),
    ("12C(197Au,197Au)", "1 GeV", {}, []),                            # two branches
    ("7Li(p,n)7Be", "1.9 MeV", {"classical": True}, ["--classical"]),  # two branches, classical
    ("12C(d,p)13C", "15 MeV", {"Q": "2.5 MeV", "excitation": 1.0}, ["--q", "2.5MeV", "--excitation", "1"]),
])
def test_the_same_rows_as_the_kintab_command(notation, energy, options, args):
    # One number, one computation: Python and the command line ask the same core.
    angles = np.arange(0.0, 180.25, 0.5)
    out = _kintab(notation, "--energy", energy.replace(" ", ""), "--angles", "0:180:0.5", *args)
    r = kinematics.reaction(notation, energy, **options)
    rows = r.sweep(angles)
    assert len(rows) == len(out["rows"]) > 0
    for py, cli in (("theta3", "theta3"), ("E3", "E3"), ("theta_cm", "theta_cm"),
                    ("jacobian", "dOmega_cm/dOmega_lab"), ("theta4", "theta4"), ("E4", "E4")):
        np.testing.assert_array_equal(getattr(rows, py), _column(out["rows"], cli), err_msg=py)
    assert list(rows.branch) == [row["branch"] for row in out["rows"]]
    meta = out["meta"]
    assert (r.Q, r.ground_state_Q, r.threshold, r.max_angle) == (
        meta["Q_MeV"], meta["Q_ground_state_MeV"], meta["threshold_MeV"], meta["ejectile_max_angle_deg"])
    assert r.masses == tuple(meta[k + "_mass_MeV"] for k in ("projectile", "target", "ejectile", "residual"))


def test_arrays_equal_single_angles_on_both_branches():
    r = kinematics.reaction("12C(197Au,197Au)", "1 GeV")
    assert r.two_branches and r.max_angle == pytest.approx(3.49265, abs=1e-5)
    angles = np.linspace(0.0, 4.0, 41).reshape(41, 1)
    for branch in ("high", "low"):
        rows = r.at(angles, branch)
        assert rows.E3.shape == (41, 1)
        for i, a in enumerate(angles[:, 0]):
            point = r.at(float(a), branch)
            if a < r.max_angle:
                assert (point.branch, point.E3, point.theta4) == (branch, rows.E3[i, 0], rows.theta4[i, 0])
            else:
                assert point is None and np.isnan(rows.E3[i, 0]) and rows.theta3[i, 0] == a
    points = r.at(2.0)
    assert [p.branch for p in points] == ["high", "low"] and points[0].E3 > points[1].E3
    # The c.m. sweep draws both branches as one curve: its points are the laboratory ones.
    cm = r.at_cm(np.array([30.0, 150.0]))
    assert list(cm.branch) == ["high", "low"]
    for i in range(2):
        assert r.at(float(cm.theta3[i]), cm.branch[i]).E3 == pytest.approx(cm.E3[i], rel=1e-9)


def test_nuclides_by_name_and_the_missing_mass():
    by_names = kinematics.reaction(projectile="d", target="C-12", ejectile="p", energy=15.0)
    r = kinematics.reaction("12C(d,p)", "15 MeV")
    assert by_names.notation == r.notation == "12C(d,p)13C"
    assert by_names.nuclides == ("d", "12C", "p", "13C")
    assert r.Q == pytest.approx(2.722, abs=5e-4) and r.threshold == 0
    excited = kinematics.reaction("12C(d,p)13C", "15 MeV", excitation=3.089)
    angles = np.array([10.0, 45.0, 120.0])
    e3 = excited.at(angles).E3
    np.testing.assert_allclose(r.missing_mass(e3, angles), 3.089, atol=1e-9)
    assert r.missing_mass("13.95 MeV", 30.0) == pytest.approx(3.11085, abs=1e-5)
    # At high energy relativity matters: the opening angle of elastic p + p closes.
    pp = kinematics.reaction("p(p,p)", "1 GeV")
    classical = kinematics.reaction("p(p,p)", "1 GeV", classical=True)
    assert classical.at(40.0)[0].theta4 == pytest.approx(50.0, abs=1e-3)
    assert pp.at(40.0)[0].theta4 < 40.0


def test_the_set_up_equals_the_kintab_command():
    angles = np.arange(0.0, 180.5, 15.0)
    out = _kintab("12C(d,p)13C", "--energy", "15MeV", "--angles", "0:180:15", *TELESCOPE_ARGS)
    x = kinematics.experiment("12C(d,p)13C", "15 MeV", **TELESCOPE)
    assert x.energy_at_reaction == out["meta"]["beam_energy_at_reaction_MeV"]
    assert (x.depth, x.beam_path) == (0.5, 0.5)
    rows = x.sweep(angles)
    p = rows.ejectile
    np.testing.assert_array_equal(rows.kinematics.E3, _column(out["rows"], "E3"))
    np.testing.assert_array_equal(p.path, _column(out["rows"], "path3"))
    np.testing.assert_array_equal(p.behind_target, _column(out["rows"], "E3_exit"))
    for layer in range(2):
        expected = _column(out["rows"], f"dE3_{layer + 1}")
        got = [math.nan if stopped else v for v, stopped in zip(p.losses[:, layer], p.stopped_in_target)]
        np.testing.assert_array_equal(got, expected)
    stops = ["target" if t else f"detector {k + 1}" if k >= 0 else "" for t, k in zip(p.stopped_in_target, p.stop_layer)]
    assert stops == [row["stop3"] for row in out["rows"]]
    # Energy is kept: what is left in the detectors and behind them is what left the target.
    through = ~p.stopped_in_target
    np.testing.assert_allclose(p.losses[through].sum(axis=1) + p.rest[through], p.behind_target[through], atol=1e-9)


def test_the_missing_mass_behind_a_tilted_target():
    out = _kintab("12C(d,p)", "--energy", "15MeV", "--target-layer", "C 1mg/cm2", "--target-tilt", "20",
                  "--measured-energy", "13.9277MeV", "--angle", "30")
    analysis = kinematics.experiment("12C(d,p)", "15 MeV", target_layer="C 1mg/cm2", tilt=20.0)
    assert analysis.missing_mass("13.9277 MeV", 30.0) == out["rows"][0]["Ex4"]
    # The energies an excited state leaves behind the target give the state back.
    measured = kinematics.experiment("12C(d,p)", "15 MeV", excitation=3.09, target_layer="C 1mg/cm2", tilt=20.0)
    angles = np.array([10.0, 45.0, 130.0])
    np.testing.assert_allclose(analysis.missing_mass(measured.at(angles).ejectile.behind_target, angles), 3.09,
                               atol=1e-5)
    with pytest.raises(ValueError, match="runs along the target's faces"):
        analysis.missing_mass(10.0, 110.0)


def test_the_recoil_and_a_neutron():
    x = kinematics.experiment("12C(d,p)13C", "15 MeV", target_layer="C 1mg/cm2", tilt=30.0, recoil=True,
                              recoil_detectors=["Si 20um"])
    rows = x.at(np.array([10.0, 170.0]))
    assert rows.recoil is not None and rows.recoil.losses.shape == (2, 1)
    assert rows.recoil.stopped_in_target[0] and not rows.recoil.stopped_in_target[1]
    n = kinematics.experiment("12C(d,n)13N", "15 MeV", target_layer="C 1mg/cm2", detectors=["Si 20um"]).at(10.0)
    assert not n.ejectile.charged
    assert n.ejectile.behind_target == n.ejectile.energy and n.ejectile.losses.shape == (1,)


@pytest.mark.parametrize("call, message", [
    (lambda: kinematics.reaction("7Li(p,n)7Be", "1.8 MeV"), "below the threshold of 7Li(p,n)7Be: the reaction "
                                                              "needs more than 1.880564 MeV"),
    (lambda: kinematics.reaction("2H(p,n)", 20.0), "no mass is known for 2He"),
    (lambda: kinematics.reaction("9Be(p,d)8Be", 20.0), "8Be is unbound"),
    (lambda: kinematics.reaction("12C(d,p)14C", 15.0), "14C"),
    (lambda: kinematics.reaction("12X(d,p)", 15.0), '"X"'),
    (lambda: kinematics.reaction("12C(d,p)"), "the beam energy is required"),
    (lambda: kinematics.reaction("12C(d,p)", 15.0, projectile="d"), "not both"),
    (lambda: kinematics.reaction("12C(d,p)", 15.0, excitation="3 MeV/u"), "not one per nucleon"),
    (lambda: kinematics.reaction("12C(d,p)", 15.0).at(200.0), "theta3 = 200 is not allowed"),
    (lambda: kinematics.reaction("12C(d,p)", 15.0).at(30.0, "middle"), 'branch "middle"'),
    (lambda: kinematics.experiment("12C(d,p)", 15.0, target_layer="C 1mg/cm2", tilt=90.0), "tilt 90 degrees"),
    (lambda: kinematics.experiment("12C(d,p)", 15.0, target_layer="C 1mg/cm2", depth="2 mg/cm2"),
     "reaction depth 2 mg/cm2 lies outside the target"),
    (lambda: kinematics.experiment("12C(d,p)", 15.0, tilt=10.0), "need a target_layer"),
    (lambda: kinematics.experiment("12C(d,p)", 1.0, target_layer="C 100mg/cm2"), "stops in the target"),
    (lambda: kinematics.experiment("12C(d,p)", 15.0, detectors=["Si 20 parsec"]), '"20" after "Si" has no unit'),
])
def test_errors_raise_value_error_with_the_librarys_message(call, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call()
