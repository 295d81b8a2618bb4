"""Two-body reaction kinematics (kintab's), as functions returning records and arrays.

kintab's mass-ratio tables (non-relativistic, masses in any one unit):

    >>> from ravost import kinematics
    >>> k = kinematics.ratio(E1=100, M1=12, M2=197, R=12 / 197)   # elastic 12C on 197Au
    >>> k.TETMAX, k.two_branches
    >>> rows = k.sweep(step=10)                                   # numpy arrays
    >>> rows.TET3, rows.E3, rows.TET4, rows.E4, rows.TET31
    >>> k.at(numpy.linspace(0, 180, 361)).E3                      # NaN beyond TETMAX

Reactions between named nuclides with the AME2020 masses, relativistic unless
classical=True, and the reaction in a target with detectors:

    >>> r = kinematics.reaction("12C(d,p)13C", "15 MeV", excitation=3.09)
    >>> r.Q, r.threshold, r.at(30.0)                 # MeV, MeV, [Point(...)]
    >>> r.at(numpy.linspace(0, 180, 181)).E3         # MeV at each angle
    >>> r.missing_mass(13.95, 30.0)                  # MeV of the residual's excitation
    >>> x = kinematics.experiment("12C(d,p)13C", "15 MeV", target_layer="C 1mg/cm2",
    ...                           detectors=["Si 20um", "Si 1mm"])
    >>> x.at(30.0).ejectile.losses                   # MeV in the dE and E detectors

Energies in MeV, angles in degrees. The ratio tables keep the names of kintab's printed
labels (E11, TKER, TET31, ...); the reactions those of kintab reaction's columns
(theta3, E3, theta_cm, theta4, E4).
"""

from ravost._core import kinematics as _k

RatioKinematics = _k.RatioKinematics
Rows = _k.Rows
TableRow = _k.TableRow
ratio = _k.ratio

ReactionKinematics = _k.ReactionKinematics
ReactionRows = _k.ReactionRows
Point = _k.Point
reaction = _k.reaction

Experiment = _k.Experiment
ExperimentRows = _k.ExperimentRows
Passages = _k.Passages
experiment = _k.experiment

__all__ = ["RatioKinematics", "Rows", "TableRow", "ratio",
           "ReactionKinematics", "ReactionRows", "Point", "reaction",
           "Experiment", "ExperimentRows", "Passages", "experiment"]
