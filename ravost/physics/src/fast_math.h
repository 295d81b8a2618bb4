// The exponential and the natural logarithm of a double, inline and without a library
// call: the model's query needs one of each, and a call into libm spills the registers
// that the rest of the query keeps live around it and keeps the compiler from
// interleaving the independent chains. Both are accurate to about one unit in the last
// place of a double (far below the single precision the model stores its results in)
// and hand arguments outside their working range to the C library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ravost::physics::detail {

struct HiLo {
  double hi;
  double lo;
};

// 2^(j/64) for j = 0..63 rounded to a double, and the rest relative to it.
inline constexpr HiLo kExp2Table[64] = {
    {0x1p+0, 0x0p+0},
    {0x1.02c9a3e778061p+0, -0x1.16f65946455c7p-56},
    {0x1.059b0d3158574p+0, 0x1.cce84e11bf0b5p-55},
    {0x1.0874518759bc8p+0, 0x1.0f0c7465d3d4ep-57},
    {0x1.0b5586cf9890fp+0, 0x1.79c6454114c9cp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.e502ee78b3ff6p-60},
    {0x1.11301d0125b51p+0, -0x1.55912a466bf5cp-54},
    {0x1.1429aaea92dep+0, -0x1.1c95f6b4feecbp-54},
    {0x1.172b83c7d517bp+0, -0x1.01ad9a5481bccp-55},
    {0x1.1a35beb6fcb75p+0, 0x1.b8dcffd452781p-55},
    {0x1.1d4873168b9aap+0, 0x1.aebaecf209763p-54},
    {0x1.2063b88628cd6p+0, 0x1.a68a23915a494p-55},
    {0x1.2387a6e756238p+0, 0x1.68e8e9e5285d1p-54},
    {0x1.26b4565e27cddp+0, 0x1.04999e88c6391p-55},
    {0x1.29e9df51fdee1p+0, 0x1.2f56182864e8p-55},
    {0x1.2d285a6e4030bp+0, 0x1.b33a2b84f15fbp-55},
    {0x1.306fe0a31b715p+0, 0x1.349be666c9abbp-55},
    {0x1.33c08b26416ffp+0, 0x1.fdeab81d68e4ep-55},
    {0x1.371a7373aa9cbp+0, -0x1.248875102a671p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.1ce7a0e552fdp-56},
    {0x1.3dea64c123422p+0, 0x1.5a41634b7af09p-55},
    {0x1.4160a21f72e2ap+0, -0x1.8b1968adf5bddp-58},
    {0x1.44e086061892dp+0, 0x1.2e969c49a546cp-59},
    {0x1.486a2b5c13cdp+0, 0x1.eca5384f67f27p-57},
    {0x1.4bfdad5362a27p+0, 0x1.68e098e7af709p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.f8f915bc1a9f7p-55},
    {0x1.5342b569d4f82p+0, -0x1.8e6b5e6173483p-56},
    {0x1.56f4736b527dap+0, 0x1.3389fb61ad113p-54},
    {0x1.5ab07dd485429p+0, 0x1.0622fae5f718fp-54},
    {0x1.5e76f15ad2148p+0, 0x1.433a6244ce433p-54},
    {0x1.6247eb03a5585p+0, -0x1.c2e57b3e01455p-55},
    {0x1.6623882552225p+0, -0x1.3d044a3d0936ep-54},
    {0x1.6a09e667f3bcdp+0, -0x1.3b5e9fb48d517p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.3692d0105d39cp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.821c6120f9333p-56},
    {0x1.75feb564267c9p+0, -0x1.6133df3d87b8bp-55},
    {0x1.7a11473eb0187p+0, -0x1.b411fe454f9dcp-56},
    {0x1.7e2f336cf4e62p+0, 0x1.5efe2e1fd66cap-57},
    {0x1.82589994cce13p+0, -0x1.36c49b2d71954p-54},
    {0x1.868d99b4492edp+0, -0x1.4d4fd7e4d9998p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.db4aaca3e0b59p-55},
    {0x1.8f1ae99157736p+0, 0x1.bfb8bd1c86fe8p-56},
    {0x1.93737b0cdc5e5p+0, -0x1.dd29c4d8f417ap-58},
    {0x1.97d829fde4e5p+0, -0x1.24309b6617b38p-54},
    {0x1.9c49182a3f09p+0, 0x1.1b24c1bc0366fp-56},
    {0x1.a0c667b5de565p+0, -0x1.7c36f84739ce5p-55},
    {0x1.a5503b23e255dp+0, -0x1.1bc2a04e001dep-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.4662b39312664p-55},
    {0x1.ae89f995ad3adp+0, 0x1.c18531b0d6856p-55},
    {0x1.b33a2b84f15fbp+0, -0x1.5c36a88f7a385p-58},
    {0x1.b7f76f2fb5e47p+0, -0x1.8dfe7057893c1p-57},
    {0x1.bcc1e904bc1d2p+0, 0x1.5025b2836566cp-56},
    {0x1.c199bdd85529cp+0, 0x1.36e3a8fcb2dbep-56},
    {0x1.c67f12e57d14bp+0, 0x1.4e037f376241ep-55},
    {0x1.cb720dcef9069p+0, 0x1.766f170d973bp-57},
    {0x1.d072d4a07897cp+0, -0x1.fb1892b0ce196p-55},
    {0x1.d5818dcfba487p+0, 0x1.4a6c80f985371p-56},
    {0x1.da9e603db3285p+0, 0x1.e5713e70562a4p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.2d779801c41c4p-55},
    {0x1.e502ee78b3ff6p+0, 0x1.4b78fb657cf21p-56},
    {0x1.ea4afa2a490dap+0, -0x1.ffb1b4095a057p-55},
    {0x1.efa1bee615a27p+0, 0x1.ec3c81c06e876p-55},
    {0x1.f50765b6e454p+0, 0x1.a60b24489b84dp-55},
    {0x1.fa7c1819e90d8p+0, 0x1.790fcbd041e0dp-56}};

// ln(1 + (j + 1/2) / 128) for j = 0..127 as a double and the rest.
inline constexpr HiLo kLogTable[128] = {
    {0x1.ff00aa2b10bcp-9, 0x1.288p-63},
    {0x1.7dc475f810a77p-7, -0x1.17p-62},
    {0x1.3cea44346a575p-6, -0x1.0cp-62},
    {0x1.b9fc027af9198p-6, -0x1.08p-64},
    {0x1.1b0d98923d98p-5, -0x1.e9p-60},
    {0x1.58a5bafc8e4d5p-5, -0x1.cep-59},
    {0x1.95c830ec8e3ebp-5, 0x1.f6p-59},
    {0x1.d276b8adb0b52p-5, 0x1.1ep-61},
    {0x1.075983598e471p-4, 0x1.81p-59},
    {0x1.253f62f0a1417p-4, -0x1.cp-62},
    {0x1.42edcbea646fp-4, 0x1.dep-59},
    {0x1.60658a93750c4p-4, -0x1.388p-58},
    {0x1.7da766d7b12cdp-4, -0x1.efp-58},
    {0x1.9ab42462033adp-4, -0x1.2p-59},
    {0x1.b78c82bb0eda1p-4, 0x1.08p-61},
    {0x1.d4313d66cb35dp-4, 0x1.79p-58},
    {0x1.f0a30c01162a6p-4, 0x1.86p-58},
    {0x1.0671512ca596ep-3, 0x1.51p-58},
    {0x1.14785846742acp-3, 0x1.a28p-57},
    {0x1.2266f190a5acbp-3, 0x1.f58p-57},
    {0x1.303d718e47fd3p-3, -0x1.6p-63},
    {0x1.3dfc2b0ecc62ap-3, -0x1.abp-58},
    {0x1.4ba36f39a55e5p-3, 0x1.688p-57},
    {0x1.59338d9982086p-3, -0x1.66p-58},
    {0x1.66acd4272ad51p-3, -0x1.09p-58},
    {0x1.740f8f54037a5p-3, -0x1.b2p-58},
    {0x1.815c0a14357ebp-3, -0x1.4cp-58},
    {0x1.8e928de886d41p-3, -0x1.568p-57},
    {0x1.9bb362e7dfb83p-3, 0x1.578p-57},
    {0x1.a8becfc882f19p-3, -0x1.e9p-58},
    {0x1.b5b519e8fb5a4p-3, 0x1.ba8p-57},
    {0x1.c2968558c18c1p-3, -0x1.738p-57},
    {0x1.cf6354e09c5dcp-3, 0x1.238p-57},
    {0x1.dc1bca0abec7dp-3, 0x1.838p-57},
    {0x1.e8c0252aa5a6p-3, -0x1.6ep-59},
    {0x1.f550a564b7b37p-3, 0x1.c8p-61},
    {0x1.00e6c45ad501dp-2, -0x1.cbp-57},
    {0x1.071b85fcd590dp-2, 0x1.d2p-58},
    {0x1.0d46b579ab74bp-2, 0x1.04p-57},
    {0x1.136870293a8bp-2, 0x1.7b8p-56},
    {0x1.1980d2dd4236fp-2, 0x1.9d8p-56},
    {0x1.1f8ff9e48a2f3p-2, -0x1.cap-56},
    {0x1.2596010df763ap-2, -0x1.1p-58},
    {0x1.2b9303ab89d25p-2, -0x1.898p-56},
    {0x1.31871c9544185p-2, -0x1.5p-60},
    {0x1.3772662bfd85bp-2, -0x1.b4p-59},
    {0x1.3d54fa5c1f71p-2, -0x1.e3p-56},
    {0x1.432ef2a04e814p-2, -0x1.298p-56},
    {0x1.49006804009d1p-2, -0x1.ap-57},
    {0x1.4ec973260026ap-2, -0x1.428p-56},
    {0x1.548a2c3add263p-2, -0x1.81p-57},
    {0x1.5a42ab0f4cfe2p-2, -0x1.8e8p-56},
    {0x1.5ff3070a793d4p-2, -0x1.bcp-57},
    {0x1.659b57303e1f3p-2, -0x1.f88p-56},
    {0x1.6b3bb2235943ep-2, -0x1.da8p-56},
    {0x1.70d42e2789236p-2, -0x1.53p-57},
    {0x1.7664e1239dbcfp-2, -0x1.f7p-57},
    {0x1.7bede0a37afcp-2, -0x1.878p-56},
    {0x1.816f41da0d496p-2, -0x1.29p-56},
    {0x1.86e919a330bap-2, 0x1.4p-59},
    {0x1.8c5b7c858b48bp-2, -0x1.e08p-56},
    {0x1.91c67eb45a83ep-2, -0x1.e08p-56},
    {0x1.972a341135158p-2, 0x1.a6p-56},
    {0x1.9c86b02dc0863p-2, -0x1.918p-56},
    {0x1.a1dc064d5b995p-2, 0x1.9p-56},
    {0x1.a72a4966bd9eap-2, 0x1.6ap-58},
    {0x1.ac718c258b0e4p-2, 0x1.84p-59},
    {0x1.b1b1e0ebdfc5bp-2, 0x1.a48p-56},
    {0x1.b6eb59d3cf35ep-2, -0x1.8a8p-56},
    {0x1.bc1e08b0dad0ap-2, 0x1.0ap-56},
    {0x1.c149ff115f027p-2, -0x1.4c8p-56},
    {0x1.c66f4e3ff6ff8p-2, -0x1.82p-58},
    {0x1.cb8e0744d7acap-2, -0x1.4p-61},
    {0x1.d0a63ae721e64p-2, 0x1.2bp-57},
    {0x1.d5b7f9ae2c684p-2, -0x1.a7p-57},
    {0x1.dac353e2c5954p-2, 0x1.19p-57},
    {0x1.dfc859906d5b5p-2, 0x1.02p-56},
    {0x1.e4c71a8687704p-2, 0x1.67p-57},
    {0x1.e9bfa659861f5p-2, 0x1.92p-56},
    {0x1.eeb20c640ddf4p-2, 0x1.adp-57},
    {0x1.f39e5bc811e5cp-2, -0x1.98p-57},
    {0x1.f884a36fe9ec2p-2, 0x1.63p-57},
    {0x1.fd64f20f61572p-2, -0x1.adp-57},
    {0x1.011fab125ff8ap-1, 0x1.82p-57},
    {0x1.0389eefce633bp-1, 0x1.e2p-56},
    {0x1.05f14bd26459cp-1, 0x1.54p-58},
    {0x1.0855c884b450ep-1, 0x1.708p-55},
    {0x1.0ab76bece14d2p-1, -0x1.fdp-56},
    {0x1.0d163ccb9d6b8p-1, -0x1.f8p-57},
    {0x1.0f7241c9b497dp-1, 0x1.3a8p-55},
    {0x1.11cb81787ccf8p-1, 0x1.028p-55},
    {0x1.1422025243d45p-1, -0x1.acp-58},
    {0x1.1675cababa60ep-1, 0x1.dp-60},
    {0x1.18c6e0ff5cf06p-1, 0x1.78p-58},
    {0x1.1b154b57da29fp-1, -0x1p-57},
    {0x1.1d610fe677003p-1, 0x1.0cp-58},
    {0x1.1faa34b87094cp-1, 0x1.84p-58},
    {0x1.21f0bfc65beecp-1, -0x1.e2p-57},
    {0x1.2434b6f483934p-1, -0x1.dep-57},
    {0x1.26762013430ep-1, -0x1.96p-56},
    {0x1.28b500df60783p-1, -0x1.44p-55},
    {0x1.2af15f02640adp-1, 0x1.ccp-57},
    {0x1.2d2b4012edc9ep-1, -0x1.51p-55},
    {0x1.2f62a99509546p-1, 0x1.6dp-56},
    {0x1.3197a0fa7fe6ap-1, 0x1.d6p-57},
    {0x1.33ca2ba328995p-1, -0x1.bfp-56},
    {0x1.35fa4edd36eap-1, 0x1.3p-60},
    {0x1.38280fe58797fp-1, -0x1.018p-55},
    {0x1.3a5373e7ebdfap-1, -0x1.cd8p-55},
    {0x1.3c7c7fff73206p-1, -0x1.bep-56},
    {0x1.3ea33936b2f5cp-1, -0x1.f08p-55},
    {0x1.40c7a4880dce9p-1, 0x1.15p-56},
    {0x1.42e9c6ddf80bfp-1, 0x1.66p-56},
    {0x1.4509a5133bb0ap-1, 0x1.41p-55},
    {0x1.472743f33aaadp-1, 0x1.8ep-56},
    {0x1.4942a83a2fc07p-1, 0x1.edp-55},
    {0x1.4b5bd6956e274p-1, -0x1.c88p-55},
    {0x1.4d72d3a39fdp-1, 0x1.1dp-55},
    {0x1.4f87a3f5026e9p-1, -0x1.e88p-55},
    {0x1.519a4c0ba3446p-1, 0x1.9b8p-55},
    {0x1.53aad05b99b7dp-1, -0x1.558p-55},
    {0x1.55b9354b40bcdp-1, 0x1.e4p-56},
    {0x1.57c57f336f191p-1, -0x1.e9p-55},
    {0x1.59cfb25fae87ep-1, -0x1.18p-58},
    {0x1.5bd7d30e71c73p-1, 0x1.cp-57},
    {0x1.5ddde57149923p-1, 0x1.ddp-55},
    {0x1.5fe1edad18919p-1, -0x1.ca8p-55},
    {0x1.61e3efda46467p-1, -0x1.a18p-55}};

// 1 / (1 + (j + 1/2) / 128).
inline constexpr auto kLogInverse = [] {
  struct Table {
    double v[128];
  } t{};
  for (int j = 0; j < 128; ++j) t.v[j] = 1.0 / (1.0 + (j + 0.5) / 128);
  return t;
}();

inline std::uint64_t DoubleBits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);  // std::bit_cast, which not every library we build with has
  return b;
}
inline double BitsDouble(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// e^x: x = (64 k + j) ln2 / 64 + r with |r| <= ln2 / 128, e^x = 2^k 2^(j/64) e^r, e^r - 1
// from its series to r^5 (the next term is below 4e-17).
inline double ExpInline(double x) {
  if (!(std::fabs(x) < 700.0)) [[unlikely]]
    return std::exp(x);
  constexpr double kInvStep = 0x1.71547652b82fep+6;  // 64 / ln 2
  constexpr double kStepHi = 0x1.62e42feep-7;        // ln 2 / 64, its first 32 bits
  constexpr double kStepLo = 0x1.a39ef358p-39;       // and the rest
  constexpr double kShift = 0x1.8p52;                // adding it rounds to an integer
  const double shifted = x * kInvStep + kShift;
  const std::uint64_t n = DoubleBits(shifted);  // 64 k + j in the low bits
  const double nd = shifted - kShift;
  const double r = (x - nd * kStepHi) - nd * kStepLo;
  const HiLo& t = kExp2Table[n & 63];
  const double scale = BitsDouble(DoubleBits(t.hi) + ((n >> 6) << 52));
  const double r2 = r * r;
  const double p = r + r2 * (0.5 + r * (1.0 / 6)) + r2 * r2 * (1.0 / 24 + r * (1.0 / 120));
  return scale + scale * (p + t.lo);
}

// ln x: x = 2^k m with m in [1, 2), m = c (1 + r) with c the middle of the 1/128 of
// [1, 2) that holds m (|r| < 1/256), ln x = k ln 2 + ln c + ln(1 + r), the last from its
// series to r^6 (the next term is below 3e-18).
inline double LogInline(double x) {
  const std::uint64_t bits = DoubleBits(x);
  // Zero, negative, subnormal, infinite and NaN arguments go to the library.
  if (bits - 0x0010000000000000u >= 0x7fe0000000000000u) [[unlikely]]
    return std::log(x);
  constexpr double kLn2Hi = 0x1.62e42feep-1;
  constexpr double kLn2Lo = 0x1.a39ef358p-33;
  const double k = static_cast<double>(static_cast<int>(bits >> 52) - 1023);
  const std::uint64_t j = (bits >> 45) & 127;
  const double m = BitsDouble((bits & 0x000fffffffffffffu) | 0x3ff0000000000000u);
  const double c = 1.0 + (static_cast<double>(j) + 0.5) * (1.0 / 128);
  const double r = (m - c) * kLogInverse.v[j];  // m - c is exact
  const double r2 = r * r;
  const double p = r - r2 * (0.5 - r * (1.0 / 3)) - r2 * r2 * (0.25 - r * 0.2) -
                   r2 * r2 * r2 * (1.0 / 6);
  const HiLo& t = kLogTable[j];
  return (k * kLn2Hi + t.hi) + (k * kLn2Lo + t.lo + p);
}

}  // namespace ravost::physics::detail
