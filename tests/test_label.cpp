// OUTRO_TEST_LABEL read and compared with what a helper is about to start.
#include "test_label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace outro::testing {

namespace {

constexpr const char* kNames[] = {"unit", "programs", "live"};

}  // namespace

void require_label(TestLabel needed) {
  const char* current = std::getenv("OUTRO_TEST_LABEL");
  if (current == nullptr) return;
  const std::string name = current;
  for (int rank = 0; rank < static_cast<int>(needed); ++rank) {
    if (name != kNames[rank]) continue;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string suite = test ? test->test_suite_name() : "?";
    suite.erase(0, suite.find('/') + 1);  // a parameterized suite's instance prefix
    throw std::logic_error("the suite " + suite +
                           " runs under the label " + name + " but needs " + kNames[static_cast<int>(needed)] +
                           ": list it in " + kNames[static_cast<int>(needed)] + "_suites in tests/CMakeLists.txt");
  }
}

}  // namespace outro::testing
