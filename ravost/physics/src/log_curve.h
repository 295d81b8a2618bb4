// A positive function of energy held as knots and interpolated smoothly in log-log: a
// natural cubic spline of ln y over ln x (continuous first and second derivatives).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ravost::physics::detail {

class LogCurve {
 public:
  LogCurve() = default;

  // Knots at increasing x > 0 with y > 0; at least two.
  LogCurve(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    lo_ = x.front();
    hi_ = x.back();
    u_.resize(n);
    v_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      u_[i] = std::log(x[i]);
      v_[i] = std::log(y[i]);
    }
    // Second derivatives of the natural spline (zero at both ends), by the tridiagonal
    // (Thomas) elimination.
    // c holds the eliminated upper diagonal, m_ first the right-hand sides.
    m_.assign(n, 0.0);
    std::vector<double> c(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double h0 = u_[i] - u_[i - 1], h1 = u_[i + 1] - u_[i];
      const double a = h0 / 6, b = (h0 + h1) / 3;
      const double r = (v_[i + 1] - v_[i]) / h1 - (v_[i] - v_[i - 1]) / h0;
      const double w = b - a * c[i - 1];
      c[i] = h1 / 6 / w;
      m_[i] = (r - a * m_[i - 1]) / w;
    }
    for (std::size_t i = n - 1; i-- > 1;) m_[i] -= c[i] * m_[i + 1];
  }

  bool empty() const { return u_.empty(); }
  double lo() const { return lo_; }
  double hi() const { return hi_; }
  std::size_t size() const { return u_.size(); }
  double knotX(std::size_t i) const { return std::exp(u_[i]); }
  double knotLnX(std::size_t i) const { return u_[i]; }

  // The index i of the knot interval [i, i + 1] that holds ln x (clamped to the ends).
  std::size_t Interval(double lnX) const {
    const auto it = std::upper_bound(u_.begin() + 1, u_.end() - 1, lnX);
    return static_cast<std::size_t>(it - u_.begin()) - 1;
  }

  // ln y at ln x; outside the knots the end pieces continue.
  double LnAt(double lnX) const {
    const std::size_t i = Interval(lnX);
    const double h = u_[i + 1] - u_[i];
    const double a = (u_[i + 1] - lnX) / h, b = 1.0 - a;
    return a * v_[i] + b * v_[i + 1] +
           ((a * a * a - a) * m_[i] + (b * b * b - b) * m_[i + 1]) * h * h / 6.0;
  }
  double operator()(double x) const { return std::exp(LnAt(std::log(x))); }

  // d ln y / d ln x at ln x.
  double Slope(double lnX) const {
    const std::size_t i = Interval(lnX);
    const double h = u_[i + 1] - u_[i];
    const double a = (u_[i + 1] - lnX) / h, b = 1.0 - a;
    return (v_[i + 1] - v_[i]) / h + ((1 - 3 * a * a) * m_[i] + (3 * b * b - 1) * m_[i + 1]) * h / 6.0;
  }

 private:
  std::vector<double> u_, v_, m_;  // ln x, ln y, d2(ln y)/d(ln x)2 at the knots
  double lo_ = 0, hi_ = 0;         // the first and last x as given
};

}  // namespace ravost::physics::detail
