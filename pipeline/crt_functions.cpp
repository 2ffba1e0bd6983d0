// exp and log by range reduction and series.
#include "pipeline/crt_functions.h"

namespace outro {

namespace {

constexpr double kLn2 = 0.693147180559945309417232121458176568;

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

}  // namespace outro
