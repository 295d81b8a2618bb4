"""kintab's kinematics in Python: the printed table's numbers, both branches, arrays."""

import numpy as np
import pytest

from ravost import kinematics


def test_elastic_table_of_the_readme():
    # 12C on 197Au at 100 MeV, elastic, R = 0.0609: the header and rows kintab prints.
    k = kinematics.ratio(100, 12, 197, 0.0609)
    assert k.E11 == pytest.approx(94.26, abs=0.005)
    assert (round(k.M3, 1), round(k.M4, 1)) == (12.0, 197.0)
    assert (round(k.E31, 2), round(k.E41, 2)) == (88.85, 5.41)
    assert (round(k.K3, 5), round(k.K4, 5)) == (0.06091, 1.00011)
    assert k.TETMAX == 180 and not k.two_branches
    rows = k.sweep(10)
    assert len(rows) == 19
    expected = [(0.0, 100.00, 1.4, 0.00, 0.0), (10.0, 99.82, 84.7, 0.18, 10.6), (20.0, 99.27, 79.4, 0.73, 21.2)]
    for i, (tet3, e3, tet4, e4, tet31) in enumerate(expected):
        assert (rows.TET3[i], round(rows.E3[i], 2), round(rows.TET4[i], 1), round(rows.E4[i], 2),
                round(rows.TET31[i], 1)) == (tet3, e3, tet4, e4, tet31)


def test_sweep_rows_equal_rows_at_their_angles_on_both_branches():
    # Inverse kinematics: 197Au on 12C, the heavy body 3 goes forward on two branches.
    k = kinematics.ratio(1000, 197, 12, 197 / 12)
    assert k.two_branches and 0 < k.TETMAX < 90
    for branch in (1, -1):
        rows = k.sweep(0.25, branch=branch)
        at = k.at(rows.TET3, branch=branch)
        for name in ("TET3", "E3", "TET4", "E4", "TET31"):
            np.testing.assert_array_equal(getattr(at, name), getattr(rows, name))
        row = k.at(float(rows.TET3[3]), branch)
        assert (row.E3, row.TET4) == (rows.E3[3], rows.TET4[3])
    upper, lower = k.sweep(0.25, 1), k.sweep(0.25, -1)
    assert np.all(upper.E3 >= lower.E3)
    # Energy is shared: E3 + E4 = E1 + Q on every row.
    np.testing.assert_allclose(upper.E3 + upper.E4, 1000.0 + k.Q)
    beyond = k.at(np.array([k.TETMAX * 0.5, k.TETMAX * 1.01]))
    assert not np.isnan(beyond.E3[0]) and np.isnan(beyond.E3[1])
    assert k.at(k.TETMAX * 1.01) is None


def test_q_value_and_systematics():
    q = kinematics.ratio(50, 4, 12, 1 / 3, Q=-7.0)
    assert q.Q == -7.0 and q.TKER == pytest.approx(q.E11 - 7.0)
    fission = kinematics.ratio(10, 1, 235, 96 / 140, Z=92, A=236)
    assert fission.TKES == pytest.approx(0.1065 * 92**2 / 236 ** (1 / 3) + 20.1)
    assert fission.TKER == pytest.approx(fission.TKES * 4 * fission.M3 * fission.M4 / 236**2)


@pytest.mark.parametrize("call, message", [
    (lambda: kinematics.ratio(100, 12, 197, -1), r"R\(1\) = -1 is not allowed: mass ratios must be positive"),
    (lambda: kinematics.ratio(-1, 12, 197, 1), "E1 = -1 is not allowed"),
    (lambda: kinematics.ratio(100, 0, 197, 1), "M1 = 0 is not allowed"),
    (lambda: kinematics.ratio(0, 12, 197, 1), "E1 = 0 is not allowed with PrQ = 0"),
    (lambda: kinematics.ratio(10, 12, 197, 1, Q=-50), "Qgg = -50 is not allowed"),
    (lambda: kinematics.ratio(10, 12, 197, 1, Q=1, Z=6), "either Q"),
    (lambda: kinematics.ratio(10, 12, 197, 1, Z=6), "both Z and A"),
    (lambda: kinematics.ratio(100, 12, 197, 1).sweep(0), "step = 0 is not allowed"),
    (lambda: kinematics.ratio(100, 12, 197, 1).sweep(1e-4), "rows per sweep"),
    (lambda: kinematics.ratio(100, 12, 197, 1).sweep(1, branch=0), "branch 0 is not allowed"),
    (lambda: kinematics.ratio(100, 12, 197, 1).at([10.0, 200.0]), "TET3 = 200 is not allowed"),
    (lambda: kinematics.ratio(100, 12, 197, 1).at(float("nan")), "TET3 = nan is not allowed"),
])
def test_errors_raise_value_error_with_the_librarys_message(call, message):
    with pytest.raises(ValueError, match=message):
        call()
