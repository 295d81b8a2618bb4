"""ravost: range, stopping power and restricted energy loss of ions in matter.

    >>> import ravost
    >>> ravost.range("12C", "mylar", "10 MeV/u")                 # mg/cm2
    >>> ravost.stopping("alpha", "water", numpy.geomspace(0.1, 100, 50))
    >>> ravost.traverse("12C", ["mylar 2um", "isobutane 50mbar 6cm", "Si 300um"], "600 MeV")
    >>> ravost.traverse_beam("12C", ["mylar 2um", "Si 300um"], "50 MeV/u").sigma_e  # MeV

Ions by name ("12C", "alpha"), materials by name, formula or text ("mylar", "CH2
0.93g/cm3", "isobutane 50mbar"), layers as text ("Si 300um"), and quantities as texts
with their units ("600 MeV", "10 MeV/u", "2 um", "50 mbar") go to the library's own
parsers. Plain numbers are in the library's units:

    energy per nucleon   MeV/u          stopping, range, rel, calculate, Calculator
    total energy         MeV            traverse, Stack, energy_behind, the solvers, beam
    thickness, range     mg/cm2
    stopping power, REL  MeV/(mg/cm2)
    omega                eV
    energy spread        MeV            sigma_e (1 sigma)
    angular spread       mrad           sigma_theta (1 sigma, projected)
    time of flight       ns             tof, tof_sum
    magnetic rigidity    T m            brho
    density              g/cm3

Functions that take energies take a float or a numpy array (any shape) and return a
float or an array of that shape, computed by the C++ library with the GIL released.
Input the library refuses raises ValueError with its message. The kinematics of kintab
are in ravost.kinematics, the figures in ravost.plot (needs matplotlib).
"""

from ravost._core import (
    __version__,
    BeamSpread,
    BeamState,
    BeamTraversal,
    Calculator,
    DepthProfile,
    Ion,
    Layer,
    LayerPassage,
    LossSolutions,
    Material,
    Solution,
    Stack,
    StoppingValues,
    TableMaterial,
    Traversal,
    beam,
    calculate,
    energy_behind,
    energy_for_range,
    incident_for_loss,
    incident_for_residual,
    materials,
    punch_through,
    range,
    rel,
    stopping,
    thickness_for_residual,
    traverse,
    traverse_beam,
)
from ravost import kinematics

__all__ = [
    "BeamSpread",
    "BeamState",
    "BeamTraversal",
    "Calculator",
    "DepthProfile",
    "Ion",
    "Layer",
    "LayerPassage",
    "LossSolutions",
    "Material",
    "Solution",
    "Stack",
    "StoppingValues",
    "TableMaterial",
    "Traversal",
    "beam",
    "calculate",
    "energy_behind",
    "energy_for_range",
    "incident_for_loss",
    "incident_for_residual",
    "kinematics",
    "materials",
    "punch_through",
    "range",
    "rel",
    "stopping",
    "thickness_for_residual",
    "traverse",
    "traverse_beam",
]


def __getattr__(name):
    # ravost.plot is imported on first use, so that `import ravost` needs no matplotlib.
    if name == "plot":
        import importlib

        return importlib.import_module("ravost.plot")
    raise AttributeError(f"module 'ravost' has no attribute {name!r}")
