// Run-time errors of the services: each carries its number and the position its caller gave.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "machine_fixture.h"

namespace outro {
namespace {

using testing::MachineFixture;

TEST(RunTimeErrors, EachServiceReportsTheCallersPosition) {
  const struct {
    const char* what;
    std::function<void(MachineFixture&, ErrorSite)> call;
    int number;
  } cases[] = {
      {"locate above the grid", [](MachineFixture& m, ErrorSite s) { m.display.locate(0, 1, s); }, 5},
      {"char_of_code of 256", [](MachineFixture&, ErrorSite s) { (void)DisplayServices::char_of_code(256, s); }, 5},
      {"draw_line in text mode", [](MachineFixture& m, ErrorSite s) { m.display.draw_line(0, 0, 1, 1, 1, s); }, 5},
      {"draw_line beyond 16 bits",
       [](MachineFixture& m, ErrorSite s) {
         m.display.set_screen_mode(12, ErrorSite{1});
         m.display.draw_line(0, 0, 40000, 1, 1, s);
       },
       6},
      {"a pause of -1 s", [](MachineFixture& m, ErrorSite s) { m.timing.delay_seconds(-1, s); }, 5},
      {"to_int16 of 32767.5", [](MachineFixture&, ErrorSite s) { (void)to_int16(32767.5L, s); }, 6},
      {"to_single of 1e39", [](MachineFixture&, ErrorSite s) { (void)to_single(1e39L, s); }, 6},
      {"division by zero", [](MachineFixture&, ErrorSite s) { (void)divide(1, 0, s); }, 11},
      {"a real loop stepping past the largest single",
       [](MachineFixture&, ErrorSite s) {
         float counter = 0;
         for_real(counter, 3e38f, std::numeric_limits<float>::infinity(), 3e38f, s, [] {});
       },
       6},
      {"seeding from 1e39", [](MachineFixture& m, ErrorSite s) { m.timing.seed_rnd(1e39L, s); }, 6},
  };
  std::uint32_t position = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MachineFixture m;
    ++position;
    try {
      c.call(m, ErrorSite{position});
      ADD_FAILURE() << "no run-time error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number(), c.number);
      EXPECT_EQ(error.position(), position);
    }
  }
}

}  // namespace
}  // namespace outro
