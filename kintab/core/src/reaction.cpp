// Reactions between named nuclides: masses, Q values, thresholds, the relativistic and
// the classical two-body kinematics and the missing-mass inverse.

#include "kintab/core/reaction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "ravost/data/nuclide_name.h"
#include "ravost/data/nuclides.h"

namespace kintab {
namespace {

constexpr double kDegree = std::numbers::pi / 180;  // radians per degree

// A number for a message: up to `digits` significant digits, no trailing zeros.
std::string Num(double value, int digits = 6) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, value);
  return buf;
}

std::string Describe(int z, int a) {
  if (z == 0 && a == 1) return "n";
  if (z == 0 || z > 118) return "Z = " + std::to_string(z) + ", A = " + std::to_string(a);
  return ravost::data::NuclideLabel(z, a);
}

// Atomic mass excess (keV) of (z, a), when the table has it.
std::optional<double> Excess(int z, int a) {
  if (z < 0 || a < 1) return std::nullopt;
  const ravost::data::NuclideMass* n = ravost::data::FindNuclide(z, a);
  if (!n) return std::nullopt;
  return n->massExcessKeV;
}

void CheckAngle(double angle) {
  if (!(angle >= 0 && angle <= 180))
    throw Error("the angle " + Num(angle) + " degrees is outside 0..180 degrees");
}

}  // namespace

std::string UnboundReason(int z, int a) {
  const std::optional<double> self = Excess(z, a);
  if (!self) return {};
  const double neutron = *Excess(0, 1), proton = *Excess(1, 1), alpha = *Excess(2, 4);
  struct Emission {
    int dz, da;
    double excess;  // keV, of what is emitted
    const char* what;
  };
  const Emission emissions[] = {{0, 1, neutron, "a neutron"},
                                {1, 1, proton, "a proton"},
                                {0, 2, 2 * neutron, "two neutrons"},
                                {2, 2, 2 * proton, "two protons"},
                                {2, 4, alpha, "an alpha particle"}};
  for (const Emission& e : emissions) {
    if (e.da == 4 && a > 20) continue;  // heavier alpha emitters live long enough
    if (z - e.dz < 0 || a - e.da < std::max(1, z - e.dz)) continue;
    if (z == e.dz && a == e.da) continue;  // the particle itself
    const std::optional<double> rest = Excess(z - e.dz, a - e.da);
    if (!rest) continue;
    const double separation = (*rest + e.excess - *self) / 1000;  // MeV
    if (separation < 0)
      return Describe(z, a) + " is unbound: it emits " + e.what + " (separation energy " +
             Num(separation, 4) + " MeV)";
  }
  return {};
}

Nuclide NuclideByNumbers(int z, int a, bool allowUnbound) {
  const ravost::data::NuclideMass* entry = ravost::data::FindNuclide(z, a);
  if (!entry)
    throw Error("no mass is known for " + Describe(z, a) +
                ": the AME2020 table has no such nuclide (it is unknown or unbound)");
  if (!allowUnbound) {
    const std::string why = UnboundReason(z, a);
    if (!why.empty())
      throw Error(why + "; allow unbound nuclides to take its ground-state resonance");
  }
  Nuclide n;
  n.z = z;
  n.a = a;
  n.label = ravost::data::ParticleLabel(z, a);
  n.massKnown = true;
  n.massMeV = ravost::data::NuclearMassMeV(*entry);
  n.massExcessKeV = entry->massExcessKeV;
  n.estimated = entry->estimated;
  return n;
}

Nuclide NuclideByName(std::string_view text, bool allowUnbound) {
  const ravost::data::NuclideParse p = ravost::data::ParseNuclide(text);
  if (!p)
    throw Error("cannot read the nuclide \"" + std::string(text) + "\": " + p.error +
                " (use e.g. 12C, C-12, p, d, t, a or n)");
  return NuclideByNumbers(p.z, p.a, allowUnbound);
}

double QValue(const Nuclide& projectile, const Nuclide& target, const Nuclide& ejectile,
              const Nuclide& residual) {
  if (projectile.z + target.z != ejectile.z + residual.z ||
      projectile.a + target.a != ejectile.a + residual.a)
    throw Error("charge and mass number are not conserved");
  for (const Nuclide* n : {&projectile, &target, &ejectile, &residual})
    if (!n->massKnown) throw Error("no mass is known for " + n->label);
  return (projectile.massExcessKeV + target.massExcessKeV - ejectile.massExcessKeV -
          residual.massExcessKeV) / 1000;
}

std::string Reaction::Notation() const {
  // Target and residual as nuclides ("1H", "4He"), the particles by their letters.
  return ravost::data::NuclideLabel(target.z, target.a) + "(" + projectile.label + "," +
         ejectile.label + ")" + ravost::data::NuclideLabel(residual.z, residual.a);
}

Reaction MakeReaction(const Nuclide& projectile, const Nuclide& target, const Nuclide& ejectile,
                      const std::optional<Nuclide>& residualGiven, const ReactionOptions& options) {
  for (const Nuclide* n : {&projectile, &target, &ejectile})
    if (!n->massKnown) throw Error("no mass is known for " + n->label);
  for (double ex : {options.ejectileExcitation, options.residualExcitation})
    if (!(ex >= 0) || !std::isfinite(ex))
      throw Error("the excitation energy " + Num(ex) + " MeV is not allowed: it must be 0 or more");
  if (options.q && !std::isfinite(*options.q))
    throw Error("the Q value must be a finite number of MeV");

  const int zIn = projectile.z + target.z, aIn = projectile.a + target.a;
  Reaction r;
  r.projectile = projectile;
  r.target = target;
  r.ejectile = ejectile;
  if (residualGiven) {
    const Nuclide& res = *residualGiven;
    if (zIn != ejectile.z + res.z || aIn != ejectile.a + res.a)
      throw Error("the reaction " + Describe(target.z, target.a) + "(" + projectile.label + "," +
                  ejectile.label + ")" + Describe(res.z, res.a) +
                  " does not conserve charge and mass number: Z = " + std::to_string(zIn) +
                  ", A = " + std::to_string(aIn) + " in, Z = " + std::to_string(ejectile.z + res.z) +
                  ", A = " + std::to_string(ejectile.a + res.a) + " out");
    r.residual = res;
  } else {
    const int z = zIn - ejectile.z, a = aIn - ejectile.a;
    if (z < 0 || a < 1 || a < z)
      throw Error("no residual nucleus is left when " + ejectile.label + " leaves " +
                  Describe(target.z, target.a) + " + " + projectile.label + " (Z = " +
                  std::to_string(zIn) + ", A = " + std::to_string(aIn) + ")");
    if (options.q && !ravost::data::FindNuclide(z, a)) {
      r.residual.z = z;
      r.residual.a = a;
      r.residual.label = ravost::data::ParticleLabel(z, a);
    } else {
      r.residual = NuclideByNumbers(z, a, options.allowUnbound);
    }
  }
  r.ejectileExcitation = options.ejectileExcitation;
  r.residualExcitation = options.residualExcitation;

  const double tableQ = r.residual.massKnown ? QValue(projectile, target, ejectile, r.residual) : 0;
  r.qTyped = options.q.has_value();
  r.groundStateQ = options.q ? *options.q : tableQ;
  r.m1 = projectile.massMeV;
  r.m2 = target.massMeV;
  r.m3 = ejectile.massMeV + r.ejectileExcitation;
  // The residual's mass from conservation, so that m1 + m2 = m3 + m4 + Q() holds exactly
  // (with the masses' Q it differs from the table's nuclear mass only by the change in
  // electron binding, eV to keV).
  r.m4 = r.m1 + r.m2 - ejectile.massMeV - r.groundStateQ + r.residualExcitation;
  if (!(r.m4 > 0))
    throw Error("the Q value " + Num(r.groundStateQ) + " MeV leaves no mass for the residual " +
                r.residual.label);

  for (const Nuclide* n : {&r.projectile, &r.target, &r.ejectile, &r.residual}) {
    if (n->estimated)
      r.notes.push_back("the mass of " + Describe(n->z, n->a) +
                        " is estimated from systematics (AME2020 '#')");
    if (n->massKnown && options.allowUnbound) {
      const std::string why = UnboundReason(n->z, n->a);
      if (!why.empty()) r.notes.push_back(why + "; its ground-state resonance is taken");
    }
  }
  if (r.qTyped) {
    r.notes.push_back(r.residual.massKnown
                          ? "Q typed: " + Num(r.groundStateQ, 8) + " MeV (the masses give " +
                                Num(tableQ, 8) + " MeV)"
                          : "Q typed: " + Num(r.groundStateQ, 8) + " MeV (no mass is known for " +
                                r.residual.label + ")");
  }
  return r;
}

Reaction MakeReaction(std::string_view projectile, std::string_view target,
                      std::string_view ejectile, std::string_view residual,
                      const ReactionOptions& options) {
  const Nuclide p = NuclideByName(projectile, options.allowUnbound);
  const Nuclide t = NuclideByName(target, options.allowUnbound);
  const Nuclide e = NuclideByName(ejectile, options.allowUnbound);
  std::optional<Nuclide> res;
  const auto blank = [](std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
  };
  if (!blank(residual)) {
    const ravost::data::NuclideParse named = ravost::data::ParseNuclide(residual);
    if (named && options.q && !ravost::data::FindNuclide(named.z, named.a)) {
      res = Nuclide{named.z, named.a, ravost::data::ParticleLabel(named.z, named.a)};
    } else {
      res = NuclideByName(residual, options.allowUnbound);
    }
  }
  return MakeReaction(p, t, e, res, options);
}

Reaction ParseReaction(std::string_view notation, const ReactionOptions& options) {
  const std::size_t open = notation.find('(');
  const std::size_t comma = notation.find(',', open == std::string_view::npos ? 0 : open);
  const std::size_t close = notation.find(')', comma == std::string_view::npos ? 0 : comma);
  if (open == std::string_view::npos || comma == std::string_view::npos ||
      close == std::string_view::npos || notation.find_first_of("(,)", close + 1) != std::string_view::npos ||
      notation.find_first_of("()", open + 1) < comma)
    throw Error("cannot read the reaction \"" + std::string(notation) +
                "\": write it as target(projectile,ejectile)residual, e.g. 12C(d,p)13C");
  // A prime marks an inelastic ejectile ("p'"); the excitation is given separately.
  std::string ejectile(notation.substr(comma + 1, close - comma - 1));
  while (!ejectile.empty() && (ejectile.back() == '\'' || ejectile.back() == ' ')) ejectile.pop_back();
  return MakeReaction(notation.substr(open + 1, comma - open - 1), notation.substr(0, open),
                      ejectile, notation.substr(close + 1), options);
}

std::string_view MechanicsName(Mechanics mechanics) {
  return mechanics == Mechanics::Classical ? "classical" : "relativistic";
}

std::string_view BranchName(Branch branch) { return branch == Branch::High ? "high" : "low"; }

double ThresholdEnergy(const Reaction& r, Mechanics mechanics) {
  const double q = r.Q();
  if (q >= 0) return 0;
  if (mechanics == Mechanics::Classical) return -q * (r.m1 + r.m2) / r.m2;
  return -q * (r.m1 + r.m2 + r.m3 + r.m4) / (2 * r.m2);
}

std::string_view MassSource() { return ravost::data::NuclidesSource(); }

// ---------------------------------------------------------------------------------------
// Kinematics.

TwoBody::TwoBody(const Reaction& reaction, double beamEnergy, Mechanics mechanics)
    : reaction_(reaction), mechanics_(mechanics), beamEnergy_(beamEnergy) {
  const Reaction& r = reaction_;
  if (!(beamEnergy >= 0) || !std::isfinite(beamEnergy))
    throw Error("the beam energy " + Num(beamEnergy) + " MeV is not allowed: it must be 0 or more");
  cm_.beamEnergy = beamEnergy;
  cm_.threshold = ThresholdEnergy(r, mechanics);
  const auto belowThreshold = [&] {
    return Error("the beam energy " + Num(beamEnergy) + " MeV is " +
                 (beamEnergy == cm_.threshold ? "at" : "below") + " the threshold of " +
                 r.Notation() + ": the reaction needs more than " + Num(cm_.threshold, 7) +
                 " MeV (Q = " + Num(r.Q(), 7) + " MeV, " + std::string(MechanicsName(mechanics)) +
                 ")");
  };

  if (mechanics == Mechanics::Classical) {
    // The ratio tables with the masses in MeV: speeds come out in units of c.
    const double m3 = r.m3 - r.ejectileExcitation, m4 = r.m4 - r.residualExcitation;
    ratio_ = ComputeRatioKinematics(beamEnergy, r.m1, r.m2, -1, r.projectile.z + r.target.z,
                                    r.projectile.a + r.target.a, r.Q(), m3 / m4);
    if (!(ratio_.TKER > 0)) throw belowThreshold();
    cm_.totalEnergy = r.m1 + r.m2 + ratio_.E11;
    cm_.incomingCmEnergy = ratio_.E11;
    cm_.outgoingCmEnergy = ratio_.TKER;
    cm_.ejectileCmEnergy = ratio_.E31;
    cm_.residualCmEnergy = ratio_.E41;
    cm_.cmMomentum = ratio_.M3 * ratio_.V31;
    cm_.betaCm = ratio_.VCM;
    cm_.gammaCm = 1;
    SetBranches(ratio_.K3, ratio_.K4, ratio_.TETMAX, std::asin(1 / ratio_.K4) * 180 / PI);
  } else {
    const double m1 = r.m1, m2 = r.m2, m3 = r.m3, m4 = r.m4;
    const double s = (m1 + m2) * (m1 + m2) + 2 * m2 * beamEnergy;
    const double sqrtS = std::sqrt(s);
    p1_ = std::sqrt(beamEnergy * (beamEnergy + 2 * m1));
    eTotal_ = beamEnergy + m1 + m2;
    cm_.totalEnergy = sqrtS;
    // sqrt(s) - m1 - m2 without the cancellation.
    cm_.incomingCmEnergy = 2 * m2 * beamEnergy / (sqrtS + m1 + m2);
    cm_.outgoingCmEnergy = cm_.incomingCmEnergy + r.Q();
    if (!(cm_.outgoingCmEnergy > 0)) throw belowThreshold();
    const double pSquared = cm_.outgoingCmEnergy * (sqrtS + m3 + m4) *
                            (s - (m3 - m4) * (m3 - m4)) / (4 * s);
    cm_.cmMomentum = std::sqrt(pSquared);
    ejectileCmTotal_ = std::sqrt(pSquared + m3 * m3);
    cm_.ejectileCmEnergy = pSquared / (ejectileCmTotal_ + m3);
    cm_.residualCmEnergy = pSquared / (std::sqrt(pSquared + m4 * m4) + m4);
    cm_.betaCm = p1_ / eTotal_;
    cm_.gammaCm = eTotal_ / sqrtS;
    // g = beta_cm / beta* of each product; above 1 it has a maximum angle, sin = 1 / g'
    // with g' = m gamma beta / p*.
    const double gammaBeta = p1_ / sqrtS;
    const double g3 = m3 * gammaBeta / cm_.cmMomentum, g4 = m4 * gammaBeta / cm_.cmMomentum;
    SetBranches(g3, g4, std::asin(1 / g3) / kDegree, std::asin(1 / g4) / kDegree);
  }
  for (double v : {cm_.totalEnergy, cm_.outgoingCmEnergy, cm_.ejectileCmEnergy,
                   cm_.residualCmEnergy, cm_.cmMomentum, cm_.betaCm, cm_.gammaCm,
                   cm_.maxEjectileAngle, cm_.maxRecoilAngle})
    if (!std::isfinite(v))
      throw Error("the beam energy " + Num(beamEnergy) +
                  " MeV is too large: the kinematics overflows double precision");
}

void TwoBody::SetBranches(double ejectileRatio, double recoilRatio, double ejectileMax,
                          double recoilMax) {
  // A ratio within rounding of 1 (elastic scattering of equal masses) is 1: the product
  // has one energy per angle, up to 90 degrees, not a second branch of rounding noise.
  constexpr double kUnity = 1e-9;
  const auto set = [](double ratio, double max, bool& two, double& angle) {
    const bool unity = std::fabs(ratio - 1) <= kUnity;
    two = ratio > 1 && !unity;
    angle = unity ? 90 : two ? max : 180;
  };
  set(ejectileRatio, ejectileMax, cm_.ejectileTwoBranches, cm_.maxEjectileAngle);
  set(recoilRatio, recoilMax, cm_.recoilTwoBranches, cm_.maxRecoilAngle);
}

KinematicPoint TwoBody::Classical(double angle, int sgn) const {
  KinematicPoint p;
  const std::optional<TableRow> row = ComputeRow(ratio_, beamEnergy_, angle, sgn);
  if (!row) return p;  // ejectileEnergy stays 0 with a zero Jacobian: no solution
  p.ejectileAngle = row->TET3;
  p.branch = sgn > 0 ? Branch::High : Branch::Low;
  p.ejectileEnergy = row->E3;
  p.cmAngle = row->TET31;
  p.recoilAngle = row->TET4;
  p.recoilEnergy = std::max(0.0, row->E4);  // rounding below 0 when E3 takes it all
  // dOmega_cm / dOmega_lab = v3^2 / (v31 |v3 - VCM cos theta|).
  const double v3 = std::sqrt(2 * row->E3 / ratio_.M3);
  const double theta = angle * PI / 180;
  p.jacobian = v3 * v3 / (ratio_.V31 * std::fabs(v3 - ratio_.VCM * std::cos(theta)));
  return p;
}

KinematicPoint TwoBody::FromCm(double cmAngleRad) const {
  const double m3 = reaction_.m3;
  const double p = cm_.cmMomentum, beta = cm_.betaCm, gamma = cm_.gammaCm;
  // Straight forward and straight back exactly, not by the rounding of sin(pi).
  const bool axial = cmAngleRad == 0 || cmAngleRad == std::numbers::pi;
  const double c = std::cos(cmAngleRad), sn = axial ? 0 : std::sin(cmAngleRad);
  const double px = p * sn;                                 // MeV/c, across the beam
  const double pz = gamma * (p * c + beta * ejectileCmTotal_);  // MeV/c, along it
  // (gamma - 1) E3* + T3* + gamma beta p* cos(theta*), free of cancellation.
  const double gammaBeta = gamma * beta;
  const double t3 = std::max(0.0, gammaBeta * gammaBeta / (gamma + 1) * ejectileCmTotal_ +
                                      cm_.ejectileCmEnergy + gammaBeta * p * c);
  KinematicPoint k;
  k.ejectileAngle = std::atan2(px, pz) / kDegree;
  k.ejectileEnergy = t3;
  k.cmAngle = cmAngleRad / kDegree;
  k.recoilAngle = std::atan2(px, p1_ - pz) / kDegree;
  k.recoilEnergy = std::max(0.0, beamEnergy_ + reaction_.Q() - t3);
  // dOmega_cm / dOmega_lab = p3^2 sqrt(s) / (p* |E_tot p3 - p1 E3 cos(theta)|), with
  // cos(theta) = pz / p3.
  const double p3Squared = px * px + pz * pz;
  const double p3 = std::sqrt(p3Squared);
  const double e3 = t3 + m3;
  k.jacobian = p3 * p3Squared * cm_.totalEnergy /
               (p * std::fabs(eTotal_ * p3Squared - p1_ * e3 * pz));
  // Of the two momenta that energy conservation allows at one lab angle, the smaller has
  // E_tot p3 < p1 E3 cos(theta): beyond the c.m. angle of the maximum lab angle.
  k.branch = cm_.ejectileTwoBranches && eTotal_ * p3Squared - p1_ * e3 * pz < 0 ? Branch::Low
                                                                                : Branch::High;
  return k;
}

std::vector<KinematicPoint> TwoBody::AtAngle(double angle) const {
  CheckAngle(angle);
  std::vector<KinematicPoint> out;
  const auto keep = [&](KinematicPoint p) {
    if (!(p.jacobian > 0) || !std::isfinite(p.jacobian)) return;  // none, or the very edge
    p.ejectileAngle = angle;
    out.push_back(p);
  };
  // Equal masses elastically: the ejectile stops at 90 degrees, no solution there.
  const bool unity = !cm_.ejectileTwoBranches && cm_.maxEjectileAngle == 90;
  if (angle > cm_.maxEjectileAngle || (unity && angle == 90)) return out;
  if (mechanics_ == Mechanics::Classical) {
    keep(Classical(angle, +1));
    if (cm_.ejectileTwoBranches) keep(Classical(angle, -1));
    return out;
  }
  // The c.m. angles whose lab angle is theta: tan(theta) = sin(t*) / (gamma (cos(t*) + g)),
  // g = beta E3* / p*, written as R sin(t* - phi) = gamma g sin(theta).
  const double theta = angle * kDegree;
  const double st = std::sin(theta), ct = std::cos(theta);
  const double gamma = cm_.gammaCm;
  const double g = cm_.betaCm * ejectileCmTotal_ / cm_.cmMomentum;
  const double phi = std::atan2(gamma * st, ct);
  const double x = gamma * g * st / std::hypot(ct, gamma * st);
  if (!(x < 1)) return out;  // at or beyond the maximum angle
  const double shift = std::asin(x);
  for (double cmAngle : {phi + shift, phi + std::numbers::pi - shift}) {
    constexpr double kSlack = 1e-12;  // radians of rounding at 0 and 180 degrees
    if (cmAngle < -kSlack || cmAngle > std::numbers::pi + kSlack) continue;
    cmAngle = std::clamp(cmAngle, 0.0, std::numbers::pi);
    // A c.m. direction whose lab momentum points along the wanted angle, not against it.
    const double px = cm_.cmMomentum * std::sin(cmAngle);
    const double pz = gamma * (cm_.cmMomentum * std::cos(cmAngle) + cm_.betaCm * ejectileCmTotal_);
    if (px * st + pz * ct > 0) keep(FromCm(cmAngle));
  }
  std::sort(out.begin(), out.end(), [](const KinematicPoint& a, const KinematicPoint& b) {
    return a.ejectileEnergy > b.ejectileEnergy;
  });
  if (!cm_.ejectileTwoBranches && out.size() > 1) out.resize(1);
  for (KinematicPoint& p : out)
    if (!cm_.ejectileTwoBranches) p.branch = Branch::High;
  return out;
}

KinematicPoint TwoBody::AtCmAngle(double cmAngle) const {
  CheckAngle(cmAngle);
  if (mechanics_ == Mechanics::Relativistic) return FromCm(cmAngle * kDegree);
  // Classical: the lab velocity is the c.m. velocity plus the ejectile's velocity in the
  // c.m., in the tables' angles: degrees times PI / 180, and beyond a right angle the
  // c.m. angle reflected with PI (PI - a), so that the tables' rows are met exactly.
  double t = cmAngle * PI / 180;
  if (t > PI / 2) t += std::numbers::pi - PI;
  const double vz = ratio_.VCM + ratio_.V31 * std::cos(t), vx = ratio_.V31 * std::sin(t);
  KinematicPoint p;
  p.cmAngle = cmAngle;
  p.ejectileAngle = std::atan2(vx, vz) * 180 / PI;
  p.ejectileEnergy = ratio_.M3 * (vx * vx + vz * vz) / 2;
  const double wz = ratio_.VCM - ratio_.V41 * std::cos(t), wx = ratio_.V41 * std::sin(t);
  p.recoilAngle = std::atan2(wx, wz) * 180 / PI;
  p.recoilEnergy = std::max(0.0, beamEnergy_ + ratio_.Q - p.ejectileEnergy);
  const double v3 = std::hypot(vx, vz);
  const double along = v3 - ratio_.VCM * vz / v3;  // v3 - VCM cos(theta)
  p.jacobian = v3 * v3 / (ratio_.V31 * std::fabs(along));
  p.branch = cm_.ejectileTwoBranches && along < 0 ? Branch::Low : Branch::High;
  return p;
}

std::vector<KinematicPoint> TwoBody::Sweep(const std::vector<double>& angles) const {
  std::vector<KinematicPoint> out;
  for (double angle : angles)
    for (const KinematicPoint& p : AtAngle(angle)) out.push_back(p);
  return out;
}

MissingMassResult MissingMass(const Reaction& r, double beamEnergy, double ejectileEnergy,
                              double ejectileAngle, Mechanics mechanics) {
  CheckAngle(ejectileAngle);
  if (!(beamEnergy > 0) || !std::isfinite(beamEnergy))
    throw Error("the beam energy " + Num(beamEnergy) + " MeV is not allowed: it must be positive");
  if (!(ejectileEnergy > 0) || !std::isfinite(ejectileEnergy))
    throw Error("the measured energy " + Num(ejectileEnergy) +
                " MeV is not allowed: it must be positive");
  const double m4Ground = r.m4 - r.residualExcitation;
  MissingMassResult out;
  if (mechanics == Mechanics::Classical) {
    // The Q equation with the tables' masses (M3 + M4 = m1 + m2, in the ground-state
    // ratio) and pi, the exact inverse of their rows.
    const double m3Ground = r.m3 - r.ejectileExcitation;
    const double R = m3Ground / m4Ground;
    const double M3 = (r.m1 + r.m2) * R / (R + 1), M4 = (r.m1 + r.m2) / (R + 1);
    const double theta = ejectileAngle * PI / 180;
    const double q = ejectileEnergy * (1 + M3 / M4) - beamEnergy * (1 - r.m1 / M4) -
                     2 * std::sqrt(r.m1 * M3 * beamEnergy * ejectileEnergy) * std::cos(theta) / M4;
    out.residualExcitation = r.groundStateQ - r.ejectileExcitation - q;
    out.residualMass = m4Ground + out.residualExcitation;
  } else {
    const double m3 = r.m3;
    const double s = (r.m1 + r.m2) * (r.m1 + r.m2) + 2 * r.m2 * beamEnergy;
    const double eTotal = beamEnergy + r.m1 + r.m2;
    const double p1 = std::sqrt(beamEnergy * (beamEnergy + 2 * r.m1));
    const double e3 = ejectileEnergy + m3;
    const double p3 = std::sqrt(ejectileEnergy * (ejectileEnergy + 2 * m3));
    // m4^2 = (P - p3)^2 with P the total four-momentum.
    const double m4Squared = s + m3 * m3 - 2 * (eTotal * e3 - p1 * p3 * std::cos(ejectileAngle * kDegree));
    if (!(m4Squared > 0) || !(e3 < eTotal))
      throw Error("no residual fits a measured energy of " + Num(ejectileEnergy) + " MeV at " +
                  Num(ejectileAngle) + " degrees: it exceeds what the beam of " +
                  Num(beamEnergy) + " MeV can give");
    out.residualMass = std::sqrt(m4Squared);
    out.residualExcitation = (m4Squared - m4Ground * m4Ground) / (out.residualMass + m4Ground);
  }
  if (!std::isfinite(out.residualExcitation))
    throw Error("the missing mass overflows double precision");
  return out;
}

}  // namespace kintab
