"""Two-body reaction kinematics (kintab's), as functions returning records and arrays.

    >>> from ravost import kinematics
    >>> k = kinematics.ratio(E1=100, M1=12, M2=197, R=12 / 197)   # elastic 12C on 197Au
    >>> k.TETMAX, k.two_branches
    >>> rows = k.sweep(step=10)                                   # numpy arrays
    >>> rows.TET3, rows.E3, rows.TET4, rows.E4, rows.TET31
    >>> k.at(numpy.linspace(0, 180, 361)).E3                      # NaN beyond TETMAX

Energies in MeV, angles in degrees, masses in any one unit (mass numbers are usual).
Quantities keep the names of kintab's printed labels (E11, TKER, TET31, ...).
"""

from ravost._core import kinematics as _k

RatioKinematics = _k.RatioKinematics
Rows = _k.Rows
TableRow = _k.TableRow
ratio = _k.ratio

__all__ = ["RatioKinematics", "Rows", "TableRow", "ratio"]
