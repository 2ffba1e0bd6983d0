// Which X display names are across the network, where the window does without OpenGL.
#include <gtest/gtest.h>

#include "frontends/window/x_display_name.h"

namespace outro {
namespace {

TEST(XDisplayName, OnlyAHostOtherThanUnixIsAcrossTheNetwork) {
  const struct {
    const char* name;
    bool remote;
  } cases[] = {
      {":0", false},
      {":99.0", false},
      {"unix:0", false},
      {"/tmp/launch-Ab12/org.xquartz:0", false},
      {"localhost:10.0", true},
      {"desktop.example:0", true},
      {"::1:0", true},
      {"192.168.1.5:1.0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(x_display_is_remote(c.name), c.remote) << c.name;
}

}  // namespace
}  // namespace outro
