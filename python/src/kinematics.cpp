// Python bindings of kintab's two-body kinematics: the centre-of-mass quantities of a mass
// ratio, the rows at laboratory angles, and the angle sweep of both branches.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "kintab/core/kinematics.h"
#include "module.h"
#include "ravost/physics/error.h"

namespace ravost::python {

namespace py = pybind11;

namespace {

// One mass ratio of a reaction, with what its rows need.
struct Ratio {
  kintab::ReactionInput input;
  kintab::RatioKinematics k;
};

void Check(const std::string& message) {
  if (!message.empty()) throw ravost::Error(message);
}

int Branch(int branch) {
  if (branch != 1 && branch != -1)
    throw ravost::Error("branch " + std::to_string(branch) +
                        " is not allowed: +1 (the larger E3) or -1 (the smaller E3)");
  return branch;
}

Ratio MakeRatio(double E1, double M1, double M2, double R, std::optional<double> Q,
                std::optional<double> Z, std::optional<double> A) {
  kintab::ReactionInput in;
  in.N = 1;
  in.E1 = E1;
  in.M1 = M1;
  in.M2 = M2;
  in.step = 1;
  if (Q && (Z || A))
    throw ravost::Error("give either Q (a typed Q value) or Z and A (the systematics), not both");
  if (Q) {
    in.PrQ = -1;
    in.Qgg = *Q;
  } else if (Z || A) {
    if (!Z || !A) throw ravost::Error("the systematics need both Z and A of the splitting system");
    in.PrQ = 1;
    in.Z = *Z;
    in.A = *A;
  }
  in.R[1] = R;
  Check(kintab::CheckParameters(in));
  if (in.PrQ == -1) Check(kintab::CheckQgg(in));
  Check(kintab::CheckRatio(in, 1, R));
  return {in, kintab::ComputeRatioKinematics(in, R)};
}

// Rows of the angle table as arrays.
struct Rows {
  py::object TET3, E3, TET4, E4, TET31;
};

Rows ToRows(const std::vector<kintab::TableRow>& rows) {
  const auto n = static_cast<py::ssize_t>(rows.size());
  Doubles c[5] = {Doubles(n), Doubles(n), Doubles(n), Doubles(n), Doubles(n)};
  double* p[5];
  for (int j = 0; j < 5; ++j) p[j] = c[j].mutable_data();
  for (py::ssize_t i = 0; i < n; ++i) {
    const kintab::TableRow& r = rows[static_cast<std::size_t>(i)];
    p[0][i] = r.TET3;
    p[1][i] = r.E3;
    p[2][i] = r.TET4;
    p[3][i] = r.E4;
    p[4][i] = r.TET31;
  }
  return {c[0], c[1], c[2], c[3], c[4]};
}

Rows Sweep(const Ratio& r, double step, int branch) {
  kintab::ReactionInput in = r.input;
  in.step = step;
  Check(kintab::CheckParameters(in));
  Check(kintab::CheckRatio(in, 1, in.R[1]));
  std::vector<kintab::TableRow> rows;
  {
    py::gil_scoped_release release;
    kintab::SweepAngles(r.k, in.E1, step, Branch(branch), [&](const kintab::TableRow& row) {
      rows.push_back(row);
      return true;
    });
  }
  return ToRows(rows);
}

void CheckAngle(double tet3) {
  if (!(tet3 >= 0 && tet3 <= 180))
    throw ravost::Error("TET3 = " + kintab::ShortText(tet3) +
                        " is not allowed: laboratory angles lie in 0..180 degrees");
}

py::object At(const Ratio& r, AngleArg tet3, int branch) {
  const int sgn = Branch(branch);
  if (IsScalar(tet3)) {
    const double angle = tet3.obj.cast<double>();
    CheckAngle(angle);
    const std::optional<kintab::TableRow> row = kintab::ComputeRow(r.k, r.input.E1, angle, sgn);
    return row ? py::cast(*row) : py::none();
  }
  Doubles angles = Doubles::ensure(tet3.obj);
  if (!angles) {
    PyErr_Clear();
    throw py::type_error("TET3 must be a number or an array of numbers (degrees)");
  }
  for (py::ssize_t i = 0; i < angles.size(); ++i) CheckAngle(angles.data()[i]);
  std::vector<py::ssize_t> shape(angles.shape(), angles.shape() + angles.ndim());
  Doubles c[5] = {Doubles(shape), Doubles(shape), Doubles(shape), Doubles(shape), Doubles(shape)};
  double* p[5];
  for (int j = 0; j < 5; ++j) p[j] = c[j].mutable_data();
  const double* a = angles.data();
  {
    py::gil_scoped_release release;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (py::ssize_t i = 0; i < angles.size(); ++i) {
      const std::optional<kintab::TableRow> row = kintab::ComputeRow(r.k, r.input.E1, a[i], sgn);
      p[0][i] = a[i];
      p[1][i] = row ? row->E3 : nan;
      p[2][i] = row ? row->TET4 : nan;
      p[3][i] = row ? row->E4 : nan;
      p[4][i] = row ? row->TET31 : nan;
    }
  }
  return py::cast(Rows{c[0], c[1], c[2], c[3], c[4]});
}

std::string Short(double v) { return kintab::ShortText(v); }

}  // namespace

void BindKinematics(py::module_& m) {
  py::class_<kintab::TableRow>(m, "TableRow", R"doc(
One row of the angle table. Angles in degrees, energies in MeV.

TET3: laboratory angle of body 3; E3: its energy; TET4: laboratory angle of body 4
(0..180); E4: its energy; TET31: centre-of-mass angle of body 3 (0..180).
)doc")
      .def_readonly("TET3", &kintab::TableRow::TET3)
      .def_readonly("E3", &kintab::TableRow::E3)
      .def_readonly("TET4", &kintab::TableRow::TET4)
      .def_readonly("E4", &kintab::TableRow::E4)
      .def_readonly("TET31", &kintab::TableRow::TET31)
      .def("__repr__", [](const kintab::TableRow& r) {
        return "TableRow(TET3=" + Short(r.TET3) + ", E3=" + Short(r.E3) + ", TET4=" + Short(r.TET4) +
               ", E4=" + Short(r.E4) + ", TET31=" + Short(r.TET31) + ")";
      });

  py::class_<Rows>(m, "Rows", R"doc(
Rows of the angle table as numpy arrays of equal length: TET3, E3, TET4, E4, TET31
(degrees and MeV, as TableRow). NaN where an angle has no solution.
)doc")
      .def_readonly("TET3", &Rows::TET3)
      .def_readonly("E3", &Rows::E3)
      .def_readonly("TET4", &Rows::TET4)
      .def_readonly("E4", &Rows::E4)
      .def_readonly("TET31", &Rows::TET31)
      .def("__len__", [](const Rows& r) { return py::len(r.TET3); })
      .def("__repr__", [](const Rows& r) { return "Rows(" + std::to_string(py::len(r.TET3)) + " angles)"; });

  py::class_<Ratio>(m, "RatioKinematics", R"doc(
The centre-of-mass quantities of one mass ratio R = M3/M4 (non-relativistic).

Energies in MeV, masses in the unit of M1 and M2, speeds in sqrt(MeV / mass unit),
angles in degrees. Made by ratio(); its rows by at() and sweep().
)doc")
      .def_property_readonly("E1", [](const Ratio& r) { return r.input.E1; }, "MeV, projectile energy.")
      .def_property_readonly("M1", [](const Ratio& r) { return r.input.M1; }, "Projectile mass.")
      .def_property_readonly("M2", [](const Ratio& r) { return r.input.M2; }, "Target mass.")
      .def_property_readonly("R", [](const Ratio& r) { return r.k.R; }, "M3 / M4.")
      .def_property_readonly("E11", [](const Ratio& r) { return r.k.E11; },
                             "MeV, centre-of-mass kinetic energy before the reaction.")
      .def_property_readonly("M3", [](const Ratio& r) { return r.k.M3; }, "Mass of body 3.")
      .def_property_readonly("M4", [](const Ratio& r) { return r.k.M4; }, "Mass of body 4.")
      .def_property_readonly("TKES", [](const Ratio& r) { return r.k.TKES; },
                             "MeV, total kinetic energy of the systematics (with Z and A only).")
      .def_property_readonly("TKER", [](const Ratio& r) { return r.k.TKER; },
                             "MeV, centre-of-mass kinetic energy of the outgoing pair.")
      .def_property_readonly("Q", [](const Ratio& r) { return r.k.Q; }, "MeV, the Q value used.")
      .def_property_readonly("E31", [](const Ratio& r) { return r.k.E31; },
                             "MeV, centre-of-mass kinetic energy of body 3.")
      .def_property_readonly("E41", [](const Ratio& r) { return r.k.E41; },
                             "MeV, centre-of-mass kinetic energy of body 4.")
      .def_property_readonly("V31", [](const Ratio& r) { return r.k.V31; },
                             "Centre-of-mass speed of body 3, sqrt(MeV / mass unit).")
      .def_property_readonly("V41", [](const Ratio& r) { return r.k.V41; },
                             "Centre-of-mass speed of body 4, sqrt(MeV / mass unit).")
      .def_property_readonly("VCM", [](const Ratio& r) { return r.k.VCM; },
                             "Laboratory speed of the centre of mass, sqrt(MeV / mass unit).")
      .def_property_readonly("K3", [](const Ratio& r) { return r.k.K3; }, "VCM / V31.")
      .def_property_readonly("K4", [](const Ratio& r) { return r.k.K4; }, "VCM / V41.")
      .def_property_readonly("TETMAX", [](const Ratio& r) { return r.k.TETMAX; },
                             "Degrees, the largest laboratory angle of body 3.")
      .def_property_readonly("two_branches", [](const Ratio& r) { return r.k.K3 > 1; },
                             "True when the centre of mass moves faster than body 3 in it (K3 > "
                             "1): each angle up to TETMAX then has two rows.")
      .def("at", &At, py::arg("TET3"), py::arg("branch") = 1, R"doc(
The row at laboratory angle `TET3` (degrees) on `branch` (+1: the larger E3, -1: the
smaller, which exists only with two_branches). A float gives a TableRow, or None where
the angle has no solution; an array gives Rows of its shape with NaN there.
)doc")
      .def("sweep", &Sweep, py::arg("step"), py::arg("branch") = 1, R"doc(
The table's rows: TET3 = 0, step, 2 step, ... (degrees) up to TETMAX on `branch`, every
angle that has a solution. Returns Rows.
)doc")
      .def("__repr__", [](const Ratio& r) {
        return "RatioKinematics(R=" + Short(r.k.R) + ", E11=" + Short(r.k.E11) + ", TKER=" +
               Short(r.k.TKER) + ", K3=" + Short(r.k.K3) + ", TETMAX=" + Short(r.k.TETMAX) + ")";
      });

  m.def("ratio", &MakeRatio, py::arg("E1"), py::arg("M1"), py::arg("M2"), py::arg("R"), py::kw_only(),
        py::arg("Q") = py::none(), py::arg("Z") = py::none(), py::arg("A") = py::none(), R"doc(
Non-relativistic two-body kinematics of one mass ratio: a projectile of mass M1 and
laboratory energy E1 (MeV) on a target of mass M2 at rest, splitting into bodies 3 and 4
with M3/M4 = R and M3 + M4 = M1 + M2 (masses in any one unit, mass numbers are usual).

The kinetic energy of the outgoing pair: without Q, Z and A none is released (elastic);
with Q (MeV) it is E11 + Q; with Z and A (charge and mass number of the splitting
system) it comes from the total-kinetic-energy systematics. Returns RatioKinematics;
bad values raise ValueError naming them.
)doc");
}

}  // namespace ravost::python
