// The screensaver's options: which window each combination of options and XSCREENSAVER_WINDOW names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/saver_arguments.h"

namespace outro {
namespace {

// Both tests hand read_saver_arguments a list of options and a value for the variable directly, so
// the process environment plays no part. The first checks the accepted combinations, whose result
// has layers: success, then whether a saver run was asked for, then an optional window id. The
// second checks that a malformed id gives an error with the exact text for its source.
TEST(SaverArguments, TheWindowIdWinsOverTheVariableWhichWinsOverTheRootWindow) {
  struct Case {
    std::vector<const char*> arguments;
    // Null stands for an unset variable; an empty string is a set but empty one, and with --root
    // both lead to the root window.
    const char* variable;
    bool saver;                              // a screensaver run at all
    std::optional<std::uint32_t> window_id;  // none: the root window
  };
  const Case cases[] = {
      {{}, nullptr, false, std::nullopt},
      {{"--fullscreen", "x"}, "0x2a", false, std::nullopt},  // other arguments are ignored, and so the variable
      {{"-root"}, nullptr, true, std::nullopt},
      {{"--root"}, "", true, std::nullopt},
      {{"--root"}, "0x2a", true, 0x2a},
      {{"-root"}, "42", true, 42},
      {{"-root", "--window-id", "0x1f"}, "0x2a", true, 0x1f},
      {{"-window-id", "31"}, nullptr, true, 31},
      {{"--window-id=0X1F", "-root"}, "0x2a", true, 0x1f},
  };
  for (const Case& c : cases) {
    // Null must be tested first, because a std::string cannot be built from it.
    std::string trace = c.variable ? std::string("XSCREENSAVER_WINDOW=") + c.variable : "unset";
    for (const char* a : c.arguments) trace += std::string(" ") + a;
    SCOPED_TRACE(trace);
    const auto read = read_saver_arguments(c.arguments, c.variable);
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Must hold before the inner value is read below.
    ASSERT_EQ(read->has_value(), c.saver);
    if (c.saver) {
      // Compares optionals, so an expected nullopt also fails if some window id was returned.
      EXPECT_EQ((*read)->window_id, c.window_id);
    }
  }
}

TEST(SaverArguments, ABadWindowIdIsRefusedWhereItWasGiven) {
  struct Case {
    std::vector<const char*> arguments;
    const char* variable;
    std::string message;
  };
  // In the second row the variable holds a usable id, yet the bad option is still an error and not
  // replaced by it; in the third the missing value is reported as empty text.
  const Case cases[] = {
      {{"--root"},
       "window",
       "XSCREENSAVER_WINDOW must be a window id in hex (0x...) or decimal digits, not \"window\""},
      {{"--window-id", "0xzz"},
       "0x2a",
       "--window-id must be a window id in hex (0x...) or decimal digits, not \"0xzz\""},
      {{"--root", "--window-id"},
       nullptr,
       "--window-id must be a window id in hex (0x...) or decimal digits, not \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto read = read_saver_arguments(c.arguments, c.variable);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, c.message);
  }
}

}  // namespace
}  // namespace outro
