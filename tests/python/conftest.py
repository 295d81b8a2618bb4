"""Shared materials and stacks of the Python module's tests."""

import pytest

import ravost


@pytest.fixture(scope="session")
def water():
    # Hydrogen and oxygen by numbers of atoms, as the interactive program's session defines it.
    return ravost.Material.from_elements([(1, 1.008, 2), (8, 16, 1)], density=1.0, name="water")


@pytest.fixture(scope="session")
def mylar():
    return ravost.Material.from_elements(
        [(6, 12.011, 10), (1, 1.008, 8), (8, 15.999, 4)], density=1.397, name="mylar")


@pytest.fixture(scope="session")
def silicon():
    return ravost.Material.from_elements([(14, 28.086, 1)], density=2.33, name="Si")


@pytest.fixture(scope="session")
def telescope(mylar, silicon):
    """A foil, a thin and a thick silicon detector (mg/cm2)."""
    return [ravost.Layer(mylar, 2.0), ravost.Layer(silicon, 10.0), ravost.Layer(silicon, 70.0)]
