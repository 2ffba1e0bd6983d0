// outro.scr's command line: what each spelling Windows and its users give asks for, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows_saver_arguments.h"

namespace outro {
namespace {

using Action = WindowsSaverCommand::Action;

TEST(WindowsSaverArguments, LettersInEitherCaseWithSlashOrDashAndTheNumberAfterASpaceOrAColon) {
  struct Case {
    std::vector<const char*> arguments;
    Action action;
    std::uintptr_t window;
  };
  const Case cases[] = {
      {{}, Action::settings, 0},
      {{"/c"}, Action::settings, 0},
      {{"/C:1234"}, Action::settings, 1234},
      {{"-c", "77"}, Action::settings, 77},
      {{"/s"}, Action::full_screen, 0},
      {{"/S"}, Action::full_screen, 0},
      {{"-s"}, Action::full_screen, 0},
      {{"/p", "4242"}, Action::preview, 4242},
      {{"/P:4242"}, Action::preview, 4242},
      {{"-p", "18446744073709551615"}, Action::preview, UINTPTR_MAX},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const char* a : c.arguments) trace += std::string(" ") + a;
    SCOPED_TRACE(trace);
    const auto read = read_windows_saver_arguments(c.arguments);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->action, c.action);
    EXPECT_EQ(read->window, c.window);
  }
}

TEST(WindowsSaverArguments, RefusesOtherLettersMissingOrBadNumbersAndMoreArguments) {
  const std::vector<std::vector<const char*>> refused = {
      {"s"},
      {"/x"},
      {"/"},
      {"--s"},
      {"/s:1"},
      {"/s", "1"},
      {"/p"},
      {"/p", "0"},
      {"/p", "0x10"},
      {"/p:12a"},
      {"/p:-3"},
      {"/c:x"},
      {"/save"},
      {"/p", "5", "6"},
      {"/p:", "5"},
      {"/c", ""},
      {"/P:99999999999999999999"},
  };
  for (const auto& arguments : refused) {
    std::string trace;
    for (const char* a : arguments) trace += std::string(" ") + a;
    SCOPED_TRACE(trace);
    const auto read = read_windows_saver_arguments(arguments);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace outro
