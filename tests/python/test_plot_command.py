"""python3 -m ravost.plot: each figure written to a file of the size asked for, bad input
refused with the library's message and nothing written."""

import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

matplotlib = pytest.importorskip(
    "matplotlib", reason="matplotlib is not installed: the plot tests need python3-matplotlib")
from matplotlib import colors as mcolors  # noqa: E402
from matplotlib import image as mimage  # noqa: E402

import ravost  # noqa: E402
from ravost import plot  # noqa: E402

# The command runs in a folder of its own, so a relative PYTHONPATH would no longer find the
# module: hand it the folder this process imported it from.
_MODULE_PATH = os.pathsep.join(
    [str(pathlib.Path(ravost.__file__).resolve().parent.parent)]
    + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])


def _command(tmp_path, *args):
    return subprocess.run([sys.executable, "-m", "ravost.plot", *args], capture_output=True, text=True,
                          cwd=tmp_path, env={**os.environ, "PYTHONPATH": _MODULE_PATH})


@pytest.mark.parametrize("args", [
    ["stopping", "p", "alpha", "--in", "water", "--rel"],
    ["range", "12C", "--in", "mylar", "--in", "Si", "--unit", "um", "--energies", "0.5:500"],
    ["rel", "12C", "--in", "water", "--omega", "1000"],
    ["traverse", "12C", "120 MeV", "--layer", "mylar 2um", "--layer", "Si 300um", "--depth", "um"],
    ["spread", "p", "100 MeV", "--layer", "water 5cm", "--layer", "water 3cm", "--straggling", "bohr"],
    ["kinematics", "--E1", "100", "--M1", "12", "--M2", "197", "--R", "0.0609", "--R", "1"],
    ["reaction", "12C(d,p)13C", "--energy", "15MeV", "--excitation", "0", "--excitation", "3.09MeV"],
    ["telescope", "12C(d,p)", "--energy", "15MeV", "--target-layer", "C 1mg/cm2", "--detector", "Si 20um",
     "--detector", "Si 1mm"],
])
def test_the_command_writes_each_figure(tmp_path, args):
    out = _command(tmp_path, *args, "-o", "f.png", "--size", "4x3", "--dpi", "50")
    assert out.returncode == 0, out.stderr
    pixels = mimage.imread(tmp_path / "f.png")
    assert pixels.shape[:2] == (150, 200)  # 3 x 4 inches at 50 dpi
    # Not blank: the first curve's colour is there.
    rgb = np.array(mcolors.to_rgb(plot.COLOURS[0]))
    assert (np.abs(pixels[:, :, :3] - rgb).max(axis=2) < 0.08).sum() > 20


def test_the_command_writes_svg_and_pdf(tmp_path):
    for name, magic in (("f.svg", b"<?xml"), ("f.pdf", b"%PDF")):
        out = _command(tmp_path, "stopping", "p", "--in", "water", "-o", name)
        assert out.returncode == 0, out.stderr
        assert (tmp_path / name).read_bytes().startswith(magic)


@pytest.mark.parametrize("args, message", [
    (["range", "12C", "--in", "mylr"], 'no material named "mylr"; did you mean "mylar"?'),
    (["traverse", "12C", "120 MeV/m", "--layer", "Si 1um"], 'unit "MeV/m" is not an energy unit'),
    (["spread", "12C", "120 MeV", "--layer", "Si 1um", "--sigma-e", "-1"], "sigma_e: the incident energy spread -1"),
    (["kinematics", "--E1", "100", "--M1", "12", "--M2", "197", "--R", "-1"], "mass ratios must be positive"),
    (["stopping", "p", "--in", "water", "--energies", "10:1"], "is not LOW:HIGH"),
    (["reaction", "7Li(p,n)", "--energy", "1.8MeV"], "below the threshold of 7Li(p,n)7Be"),
    (["telescope", "12C(d,p)", "--energy", "15MeV", "--detector", "Si 20um"], "at least 2 detector layers"),
])
def test_the_command_refuses_bad_input_and_writes_nothing(tmp_path, args, message):
    out = _command(tmp_path, *args, "-o", "f.png")
    assert out.returncode == 2
    assert message in out.stderr
    assert list(tmp_path.iterdir()) == []


def test_the_command_wants_a_known_format(tmp_path):
    out = _command(tmp_path, "range", "p", "--in", "water", "-o", "f.gif")
    assert out.returncode == 2 and 'cannot tell the format of "f.gif"' in out.stderr
    (tmp_path / "old.png").write_bytes(b"old")
    out = _command(tmp_path, "range", "p", "--in", "nothing-like-this", "-o", "old.png")
    assert out.returncode == 2 and (tmp_path / "old.png").read_bytes() == b"old"
