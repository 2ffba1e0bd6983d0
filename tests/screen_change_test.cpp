// The live front ends' test for "anything new to show": what changes a picture and what does not.
#include <gtest/gtest.h>

#include "frontends/screen_change.h"

namespace outro {
namespace {

// Each test starts from a text screen the tracker has already seen with both phases off. The tests
// then alter one thing at a time and ask changed(), which compares with the picture last reported,
// so the order of the calls matters.
struct Tracked : ::testing::Test {
  Tracked() {
    vga.set_mode(BiosMode::text80x25);
    // The first call reports a change and sets the starting point; EXPECT is used because ASSERT
    // cannot return from a constructor.
    EXPECT_TRUE(tracker.changed(vga, off));
  }
  Vga vga;
  ScreenTracker tracker;
  const RenderPhase off{false, false}, cursor_on{true, false}, blink_on{false, true};
};

TEST_F(Tracked, TextScreenChangesWithItsCellsAndTheBlinkPhasesOnlyWhereTheyShow) {
  EXPECT_FALSE(tracker.changed(vga, off)) << "nothing changed";
  EXPECT_TRUE(tracker.changed(vga, cursor_on)) << "the visible cursor blinks";
  EXPECT_FALSE(tracker.changed(vga, RenderPhase{true, true})) << "no blinking cell";

  vga.set_cursor_shape(CursorShape{CursorShape::kHiddenBit | 13, 14});
  EXPECT_TRUE(tracker.changed(vga, off));
  EXPECT_FALSE(tracker.changed(vga, cursor_on)) << "a hidden cursor's phase shows nothing";

  vga.cell(3, 4).code = 'A';
  EXPECT_TRUE(tracker.changed(vga, cursor_on));
  // Sets bit 7 of the attribute, so from here on the blink phase matters.
  vga.cell(3, 4).attribute = 0x87;  // blinking
  EXPECT_TRUE(tracker.changed(vga, off));
  EXPECT_TRUE(tracker.changed(vga, blink_on)) << "a blinking cell shows the phase";
}

TEST_F(Tracked, GraphicsModesChangeWithMemoryAndColoursButNotWithBlinkPhases) {
  vga.set_mode(BiosMode::linear320x200);
  EXPECT_TRUE(tracker.changed(vga, off)) << "mode switch";
  EXPECT_FALSE(tracker.changed(vga, RenderPhase{true, true}));
  vga.linear()[kLinearVisibleBytes] = 9;  // the hidden end of the window
  EXPECT_FALSE(tracker.changed(vga, off));
  // The last visible byte, one below the index that made no difference above.
  vga.linear()[kLinearVisibleBytes - 1] = 9;
  EXPECT_TRUE(tracker.changed(vga, off));
  // Entry 9 is the colour of the pixel just written; the memory itself stays the same.
  vga.dac()[9] = Rgb6{1, 2, 3};
  EXPECT_TRUE(tracker.changed(vga, off));

  // Nothing on the screen differs from the previous call, so only invalidate() can cause the
  // change reported next.
  tracker.invalidate();
  EXPECT_TRUE(tracker.changed(vga, off)) << "after invalidate";
}

}  // namespace
}  // namespace outro
