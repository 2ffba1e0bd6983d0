// exp and log by range reduction and series, the normal integral by Simpson's rule.
#include "pipeline/crt_functions.h"

namespace outro {

namespace {

constexpr double kLn2 = 0.693147180559945309417232121458176568;
constexpr double kInverseSqrt2Pi = 0.398942280401432677939946059934381868;

}  // namespace

double portable_exp(double x) {
  if (x < -700) return 0;
  if (x < 0) return 1 / portable_exp(-x);  // a series without cancellation
  // exp(x) = exp(x / 128)^128; the series on x / 128 < 5.5 has converged after 40 terms.
  const double r = x / 128;
  double sum = 1, term = 1;
  for (int n = 1; n <= 40; ++n) {
    term = term * r / n;
    sum += term;
  }
  for (int i = 0; i < 7; ++i) sum *= sum;
  return sum;
}

double portable_log(double x) {
  // x = m * 2^e with m in [0.75, 1.5): ln x = e ln 2 + 2 atanh((m - 1) / (m + 1)).
  int e = 0;
  while (x >= 1.5) {
    x /= 2;
    ++e;
  }
  while (x < 0.75) {
    x *= 2;
    --e;
  }
  const double z = (x - 1) / (x + 1), z2 = z * z;
  double sum = 0, power = z;
  for (int n = 1; n <= 41; n += 2) {
    sum += power / n;
    power *= z2;
  }
  return e * kLn2 + 2 * sum;
}

double portable_pow(double x, double y) { return x == 0 ? 0 : portable_exp(y * portable_log(x)); }

NormalDistribution::NormalDistribution() {
  // Simpson's rule over each step of the table, in 8 parts.
  auto density = [](double u) { return kInverseSqrt2Pi * portable_exp(-u * u / 2); };
  constexpr int kParts = 8;
  constexpr double h = 1.0 / (kStepsPerUnit * kParts);
  table_[0] = 0;
  for (int i = 1; i <= kStepsPerUnit * kUnits; ++i) {
    const double start = static_cast<double>(i - 1) / kStepsPerUnit;
    double sum = density(start) + density(start + kParts * h);
    for (int k = 1; k < kParts; ++k) sum += (k % 2 == 1 ? 4 : 2) * density(start + k * h);
    table_[i] = table_[i - 1] + sum * h / 3;
  }
}

double NormalDistribution::below(double x) const {
  const bool negative = x < 0;
  const double u = (negative ? -x : x) * kStepsPerUnit;
  double half;  // the integral from 0 to |x|
  if (u >= kStepsPerUnit * kUnits) {
    half = 0.5;
  } else {
    const int i = static_cast<int>(u);
    const double t = u - i;
    half = table_[i] + (table_[i + 1] - table_[i]) * t;
  }
  return negative ? 0.5 - half : 0.5 + half;
}

}  // namespace outro
