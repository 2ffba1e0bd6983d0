// The union of rectangles as disjoint rectangles: against the union painted pixel by pixel.
#include "pipeline/rect_union.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace outro {
namespace {

constexpr int kSize = 64;

// How often each pixel of a 64x64 grid is covered.
std::vector<int> coverage(const std::vector<PixelRect>& rects) {
  std::vector<int> count(kSize * kSize, 0);
  for (const PixelRect& r : rects) {
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) ++count[y * kSize + x];
    }
  }
  return count;
}

TEST(RectUnion, CoversTheUnionExactlyOnceWithFewRectangles) {
  struct Case {
    const char* name;
    std::vector<PixelRect> rects;
    std::size_t most;  // rectangles at most
  };
  std::vector<Case> cases = {
      {"none", {}, 0},
      {"one", {{3, 4, 10, 5}}, 1},
      {"the same twice", {{3, 4, 10, 5}, {3, 4, 10, 5}}, 1},
      {"touching side by side", {{0, 0, 8, 8}, {8, 0, 8, 8}}, 1},
      {"one inside another", {{0, 0, 30, 30}, {5, 5, 4, 4}}, 1},
      {"a diagonal of grown tiles", {{0, 0, 20, 20}, {16, 16, 20, 20}, {32, 32, 20, 20}}, 7},
      {"tile rows grown into each other", {{0, 0, 40, 20}, {10, 16, 8, 20}, {30, 16, 20, 20}}, 6},
      {"an empty one among them", {{0, 0, 0, 9}, {1, 1, 2, 2}}, 1},
  };
  // And pseudo-random sets.
  std::uint32_t state = 7;
  const auto next = [&](int below) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(below));
  };
  for (int set = 0; set < 20; ++set) {
    Case c{"random", {}, 1000};
    for (int i = 0; i < 12; ++i) {
      const int x = next(kSize), y = next(kSize);
      c.rects.push_back({x, y, next(kSize - x) + 1, next(kSize - y) + 1});
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PixelRect> disjoint = c.rects;
    make_disjoint(disjoint);
    const std::vector<int> before = coverage(c.rects), after = coverage(disjoint);
    for (int i = 0; i < kSize * kSize; ++i) {
      ASSERT_EQ(after[i], before[i] > 0 ? 1 : 0) << "pixel " << i % kSize << "," << i / kSize;
    }
    EXPECT_LE(disjoint.size(), c.most);
    for (const PixelRect& r : disjoint) EXPECT_FALSE(r.empty());
  }
}

}  // namespace
}  // namespace outro
