// exp, log, power and the normal distribution from IEEE-754 basic operations alone, so that the
// monitor look's tables come out the same bits on every platform and compiler.
#pragma once

namespace outro {

// Only +, -, * and / are used (each correctly rounded by IEEE 754, no contraction in this build),
// never the C library's transcendental functions, whose last bits differ between libraries.
double portable_exp(double x);            // |x| <= 700
double portable_log(double x);            // x > 0
double portable_pow(double x, double y);  // x >= 0

// Cumulative normal distribution: the fraction of a unit Gaussian below `x` standard deviations,
// from a table of its integral (accurate to about 1e-7).
class NormalDistribution {
 public:
  NormalDistribution();
  double below(double x) const;

 private:
  static constexpr int kStepsPerUnit = 64;
  static constexpr int kUnits = 8;
  double table_[kStepsPerUnit * kUnits + 1];  // integral from 0 to i / kStepsPerUnit
};

}  // namespace outro
