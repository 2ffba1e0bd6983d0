// exp, log and power from IEEE-754 basic operations alone, so that the monitor look's tables come
// out the same bits on every platform and compiler.
#pragma once

namespace outro {

// Only +, -, * and / are used (each correctly rounded by IEEE 754, no contraction in this build),
// never the C library's transcendental functions, whose last bits differ between libraries.
double portable_exp(double x);            // |x| <= 700
double portable_log(double x);            // x > 0
double portable_pow(double x, double y);  // x >= 0

}  // namespace outro
