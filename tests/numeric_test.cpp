// Rounding, conversion and counted-loop rules of the show's arithmetic.
#include <gtest/gtest.h>

#include "run_time_error_of.h"
#include "services/numeric.h"

namespace outro {
namespace {

// These tests pin exact results, without tolerances, for conversion to 16 bits and to single,
// division, floor, wrapping and the two counted loops. Failing input is checked by its run-time
// error number. The loop tests also check the counter after the end, since it is the caller's
// variable and keeps the value that ended the loop.
constexpr ErrorSite kSite{1};  // the position the calls under test report errors at

TEST(ToInt16, RoundsToNearestWithTiesToEven) {
  const struct {
    Extended in;
    int out;
  } cases[] = {{2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-3.5L, -4}, {0.4999L, 0}, {-0.5L, 0}, {32767.4L, 32767},
               {-32768.0L, -32768}, {1.5L, 2}, {399.5L, 400}};
  for (const auto& c : cases) EXPECT_EQ(to_int16(c.in, kSite), c.out) << static_cast<double>(c.in);
}

TEST(ToInt16, OutOfRangeIsOverflowError) {
  // 32767.5 is a tie that goes to the even 32768, just past the range.
  for (Extended in : {32767.5L, 40000.0L, -32768.6L, 1e30L, -1e30L, HUGE_VALL, -HUGE_VALL})
    EXPECT_EQ(testing::error_number_of([&] { (void)to_int16(in, kSite); }), 6) << static_cast<double>(in);
}

TEST(Arithmetic, FaultsBecomeRunTimeErrors) {
  EXPECT_EQ(testing::error_number_of([] { (void)divide(1, 0, kSite); }), 11);
  EXPECT_EQ(testing::error_number_of([] { (void)to_single(1e39L, kSite); }), 6);
}

TEST(FloorReal, RoundsTowardMinusInfinity) {
  // Truncation would give 0 here.
  EXPECT_EQ(floor_real(-0.5L), -1);
  EXPECT_EQ(floor_real(9.9999L), 9);
  EXPECT_EQ(floor_real(3.0L), 3);
}

TEST(Wrap16, KeepsLowSixteenBits) {
  EXPECT_EQ(wrap16(32767 + 1), -32768);
  EXPECT_EQ(wrap16(-32768 - 1), 32767);
  EXPECT_EQ(wrap16(65536 + 5), 5);
}

TEST(RealLoop, AccumulatedSingleRoundingSetsThePassCount) {
  int passes = 0;
  float last = 0, counter = 0;
  // Exact steps would give 349 / 0.01 + 1 = 34901 passes; rounding the counter to single after
  // each addition makes it 34897.
  for_real(counter, 1.0f, 350.0f, 0.01f, kSite, [&] {
    ++passes;
    last = counter;
  });
  EXPECT_EQ(passes, 34897);
  EXPECT_EQ(last, 349.990264892578125f);
  EXPECT_EQ(counter, 350.0002746582031f);
}

TEST(RealLoop, DescendingUsesTheSignBitOfTheStep) {
  std::vector<float> values;
  float f = 0;
  // The sixth value is a rounding remainder just above the limit 0, so it still gets a pass.
  for_real(f, 1.0f, 0.0f, -0.2f, kSite, [&] { values.push_back(f); });
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values.back(), std::ldexp(1.0f, -25));  // 2^-25, not 0
  values.clear();
  for_real(f, 0.0f, 1.0f, 0.1f, kSite, [&] { values.push_back(f); });
  EXPECT_EQ(values.size(), 10u);  // 1.0000001 ends the loop before 1 is reached
}

TEST(IntegerLoop, TestsBeforeTheFirstPass) {
  std::int16_t i = 0;
  int passes = 0;
  for_integer(i, 5, 4, 1, [&] { ++passes; });
  EXPECT_EQ(passes, 0);
  for_integer(i, 1, 10, 1, [&] { ++passes; });
  EXPECT_EQ(passes, 10);
  EXPECT_EQ(i, 11);
  for_integer(i, 31, 16, -1, [&] { ++passes; });
  // The count runs on from the loop before: 10 + 16 = 26.
  EXPECT_EQ(passes, 26);
  EXPECT_EQ(i, 15);
}

TEST(IntegerLoop, EndsWhenTheCounterWrapsAtTheEndOfTheRange) {
  std::int16_t i = 0;
  int passes = 0;
  // After 32767 the counter wraps to -32768, which is still below the limit, so comparing alone
  // would never end the loop.
  for_integer(i, 32760, 32767, 1, [&] { ++passes; });
  EXPECT_EQ(passes, 8);
  EXPECT_EQ(i, -32768);
  passes = 0;
  for_integer(i, -32765, -32768, -1, [&] { ++passes; });
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(i, 32767);
}

TEST(SineCosine, ExactAtZero) {
  EXPECT_EQ(cosine(0), 1.0L);
  EXPECT_EQ(sine(0), 0.0L);
}

}  // namespace
}  // namespace outro
