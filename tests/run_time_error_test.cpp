// Run-time errors: each service reports its number at the position its caller gave; host errors of
// the file services become their run-time numbers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include "machine_fixture.h"
#include "platform/dos_files.h"
#include "run_time_error_of.h"

namespace outro {
namespace {

using testing::MachineFixture;

// Both tests walk a table and put the failing row in the trace, so a new rule needs only a new
// row. The first runs each call on its own MachineFixture with its own position, catches the
// RunTimeError through run_time_error_of and compares number and position. The second needs no
// machine: it passes a host errno through the open or read mapping to a DOS error and then through
// error_number_for.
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
         // Switching the mode is only preparation, so it gets position 1, which no case uses; an
         // error raised here would fail the position check.
         m.display.set_screen_mode(ScreenMode::vga640x480, ErrorSite{1});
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
         // The limit is infinity, so the loop cannot end by passing it: 3e38 + 3e38 = 6e38 is
         // beyond the largest single, about 3.4e38.
         for_real(counter, 3e38f, std::numeric_limits<float>::infinity(), 3e38f, s, [] {});
       },
       6},
      {"seeding from 1e39", [](MachineFixture& m, ErrorSite s) { m.timing.seed_rnd(1e39L, s); }, 6},
  };
  // Incremented before each call, so the first case gets 101 and the next 102; a position kept
  // from an earlier case would not match.
  std::uint32_t position = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case keeps the graphics mode set by one row from reaching the next.
    MachineFixture m;
    ++position;
    const auto error = testing::run_time_error_of([&] { c.call(m, ErrorSite{position}); });
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(error.has_value()) << "no run-time error";
    EXPECT_EQ(error->number(), c.number);
    EXPECT_EQ(error->position(), position);
  }
}

// The run-time error a host errno becomes, opening and reading the credits file, through the DOS
// error code the file services report.
TEST(RunTimeErrors, HostErrorsBecomeTheNumbersOfTheFileServices) {
  const struct {
    int host_errno;
    // The same errno can differ by operation: EBADF gives 75 when opening and 51 when reading.
    int when_opening, when_reading;
  } cases[] = {
      {ENOENT, 53, 57},  {ENOTDIR, 76, 57},   {ENAMETOOLONG, 76, 57}, {ELOOP, 76, 57},  {EMFILE, 67, 57},
      {ENFILE, 67, 57},  {EBUSY, 70, 57},     {ETXTBSY, 70, 57},      {EAGAIN, 70, 57}, {ENXIO, 68, 57},
      {ENODEV, 68, 57},  {ENOMEDIUM, 71, 71}, {EIO, 72, 72},          {EILSEQ, 75, 72}, {EBADMSG, 75, 72},
      {ENOMEM, 7, 7},    {EBADF, 75, 51},     {EINVAL, 75, 51},       {EFAULT, 75, 51}, {EISDIR, 75, 75},
      {EACCES, 75, 75},  {EPERM, 75, 57},     {EROFS, 75, 57},        {ENOSPC, 75, 57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.host_errno));
    EXPECT_EQ(static_cast<int>(error_number_for(dos_error_for_open(c.host_errno))), c.when_opening);
    EXPECT_EQ(static_cast<int>(error_number_for(dos_error_for_read(c.host_errno))), c.when_reading);
  }
}

}  // namespace
}  // namespace outro
