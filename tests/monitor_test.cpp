// The monitor's finished frames: what changes a picture and what does not, and the picture itself.
#include <gtest/gtest.h>

#include "offscreen/virtual_front_end.h"
#include "platform/machine.h"
#include "platform/monitor.h"

namespace outro {
namespace {

// Text refreshes whose blink phases are {cursor, blinking characters}: 0 {on, on}, 8 {off, on},
// 16 {on, off}, 24 {off, off}.
Nanos text_refresh(int index) { return index * refresh_period(BiosMode::text80x25); }
const Nanos kBothOn = text_refresh(0), kCursorOnly = text_refresh(16), kBlinkOnly = text_refresh(8),
            kBothOff = text_refresh(24);

struct Watched : ::testing::Test {
  Watched() {
    vga.set_mode(BiosMode::text80x25);
    EXPECT_TRUE(monitor.refresh(vga, kBothOff).changed());
  }
  bool changed(Nanos at) { return monitor.refresh(vga, at).changed(); }
  Vga vga;
  Monitor monitor;
};

TEST_F(Watched, TextScreenChangesWithItsCellsAndTheBlinkPhasesOnlyWhereTheyShow) {
  EXPECT_FALSE(changed(kBothOff)) << "nothing changed";
  EXPECT_TRUE(changed(kCursorOnly)) << "the visible cursor blinks";
  EXPECT_FALSE(changed(kBothOn)) << "no blinking cell";

  vga.set_cursor_shape(CursorShape{CursorShape::kHiddenBit | 13, 14});
  EXPECT_TRUE(changed(kBothOff));
  EXPECT_FALSE(changed(kCursorOnly)) << "a hidden cursor's phase shows nothing";

  vga.cell(3, 4).code = 'A';
  EXPECT_TRUE(changed(kCursorOnly));
  vga.cell(3, 4).attribute = 0x87;  // blinking
  EXPECT_TRUE(changed(kBothOff));
  EXPECT_TRUE(changed(kBlinkOnly)) << "a blinking cell shows the phase";
}

TEST_F(Watched, GraphicsModesChangeWithMemoryAndColoursButNotWithBlinkPhases) {
  vga.set_mode(BiosMode::linear320x200);
  const Nanos period = refresh_period(BiosMode::linear320x200);
  EXPECT_TRUE(changed(Nanos(0))) << "mode switch";
  EXPECT_FALSE(changed(8 * period));
  EXPECT_FALSE(changed(16 * period));
  vga.linear()[kLinearVisibleBytes] = 9;  // the hidden end of the window
  EXPECT_FALSE(changed(17 * period));
  vga.linear()[kLinearVisibleBytes - 1] = 9;
  EXPECT_TRUE(changed(18 * period));
  vga.dac()[9] = Rgb6{1, 2, 3};
  EXPECT_TRUE(changed(19 * period));
}

// A front end's colour stage reaches the frame's palette, the one source of every face's colours;
// a change of stage is a change of the picture, the same stage again none.
Rgb8 amber(Rgb8 c) { return {c.g, static_cast<std::uint8_t>(c.g * 3 / 4), 0}; }

TEST_F(Watched, AColourStageRecoloursThePaletteAndItsChangeIsAChange) {
  vga.set_mode(BiosMode::linear320x200);
  const FinishedFrame& plain = monitor.refresh(vga, Nanos(0));
  const std::vector<Rgb8> dac_colours = plain.palette();
  EXPECT_TRUE(monitor.refresh(vga, Nanos(0), amber).changed());
  const FinishedFrame& recoloured = monitor.refresh(vga, Nanos(0), amber);
  EXPECT_FALSE(recoloured.changed());
  ASSERT_EQ(recoloured.palette().size(), dac_colours.size());
  for (std::size_t i = 0; i < dac_colours.size(); ++i) EXPECT_EQ(recoloured.palette()[i], amber(dac_colours[i])) << i;
  EXPECT_TRUE(monitor.refresh(vga, Nanos(0)).changed()) << "back to the DAC's colours";
  EXPECT_EQ(monitor.refresh(vga, Nanos(0)).palette(), dac_colours);
}

TEST_F(Watched, FramesCarryThePictureOfEveryModeAsRenderedWithTheirPhase) {
  vga.cell(0, 0) = TextCell{'X', 0x8f};  // blinking white
  struct Case {
    BiosMode mode;
    Nanos at;
  };
  for (const Case& c : {Case{BiosMode::text80x25, kBothOn}, Case{BiosMode::text80x25, kBothOff},
                        Case{BiosMode::planar640x480, Nanos(0)}, Case{BiosMode::linear320x200, Nanos(0)}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    if (c.mode != vga.mode()) vga.set_mode(c.mode);
    if (c.mode == BiosMode::planar640x480) vga.planar()[641] = 12;
    if (c.mode == BiosMode::linear320x200) vga.linear()[321] = 200;
    const FinishedFrame& frame = monitor.refresh(vga, c.at);
    IndexedFrame expected;
    decode_indexed(vga, expected, blink_phase_at(c.at, c.mode));
    EXPECT_EQ(frame.mode(), c.mode);
    EXPECT_EQ(frame.at(), c.at);
    EXPECT_EQ(frame.picture().width, expected.width);
    EXPECT_EQ(frame.picture().height, expected.height);
    EXPECT_EQ(frame.palette(), expected.palette);
    EXPECT_EQ(frame.picture().pixels, expected.pixels);
  }
}

// A still screen next shows otherwise at the blink change of what blinks on it and is drawn: the
// cursor every 8 refreshes, blinking characters every 16, nothing in the graphics modes.
TEST_F(Watched, AStillScreenNextChangesWhereWhatBlinksOnItIsDrawn) {
  const Nanos at = text_refresh(3);
  struct Case {
    const char* what;
    bool cursor_visible, blinking_cell, cursor_drawn;
    Nanos next;
  };
  for (const Case& c : {Case{"cursor drawn", true, false, true, text_refresh(8)},
                        Case{"cursor not drawn", true, false, false, Nanos::max()},
                        Case{"cursor hidden", false, false, true, Nanos::max()},
                        Case{"blinking character, cursor not drawn", true, true, false, text_refresh(16)},
                        Case{"blinking character and cursor", true, true, true, text_refresh(8)}}) {
    SCOPED_TRACE(c.what);
    vga.set_cursor_shape(c.cursor_visible ? CursorShape{} : CursorShape{CursorShape::kHiddenBit | 13, 14});
    vga.cell(3, 4).attribute = c.blinking_cell ? 0x87 : 0x07;
    monitor.refresh(vga, at);
    EXPECT_EQ(monitor.next_change_after(at, c.cursor_drawn), c.next);
  }
  // From inside the characters' second half-period their next turn is the 32nd refresh.
  monitor.refresh(vga, text_refresh(20));
  EXPECT_EQ(monitor.next_change_after(text_refresh(20), false), text_refresh(32));
  vga.set_mode(BiosMode::linear320x200);
  monitor.refresh(vga, at);
  EXPECT_EQ(monitor.next_change_after(at, true), Nanos::max());
}

TEST(BlinkPhase, CursorTogglesEveryEightRefreshesAndBlinkingCharactersEverySixteen) {
  const Nanos period = refresh_period(BiosMode::text80x25);
  struct Case {
    Nanos at;
    bool cursor_on, blink_on;
  };
  for (const Case& c : {Case{Nanos(0), true, true}, Case{8 * period - Nanos(1), true, true},
                        Case{8 * period, false, true}, Case{16 * period, true, false},
                        Case{24 * period, false, false}, Case{32 * period, true, true}}) {
    SCOPED_TRACE(c.at.count());
    const BlinkPhase phase = blink_phase_at(c.at, BiosMode::text80x25);
    EXPECT_EQ(phase.cursor_on, c.cursor_on);
    EXPECT_EQ(phase.blink_on, c.blink_on);
  }
}

// The machine hands a front end one frame per refresh of a wait, each with the time of its refresh
// and the picture of that moment; a front end that shows nothing gets none.
TEST(FrameHandOver, EveryRefreshOfAWaitComesAsAFinishedFrameOnlyToAFrontEndThatShowsThem) {
  struct Counting : VirtualFrontEnd {
    bool shows = true;
    bool shows_frames() const override { return shows; }
    void present(const FinishedFrame& frame) override {
      times.push_back(frame.at());
      changes.push_back(frame.changed());
      modes.push_back(frame.mode());
    }
    std::vector<Nanos> times;
    std::vector<bool> changes;
    std::vector<BiosMode> modes;
  };
  for (const bool shows : {true, false}) {
    SCOPED_TRACE(shows);
    Counting front_end;
    front_end.shows = shows;
    Machine machine(front_end, TickClock::at_tick(0));
    machine.vga().set_mode(BiosMode::linear320x200);
    machine.wait_for_tick_change();  // one tick: 54.9 ms, four refreshes at 70 Hz
    if (!shows) {
      EXPECT_TRUE(front_end.times.empty());
      continue;
    }
    const Nanos period = refresh_period(BiosMode::linear320x200);
    ASSERT_EQ(front_end.times.size(), 4u);
    for (std::size_t i = 0; i < front_end.times.size(); ++i) {
      EXPECT_EQ(front_end.times[i], static_cast<long>(i) * period) << i;
      EXPECT_EQ(front_end.changes[i], i == 0) << i;
      EXPECT_EQ(front_end.modes[i], BiosMode::linear320x200) << i;
    }
    machine.vga().linear()[5] = 40;
    const FinishedFrame& last = machine.frame_now();
    EXPECT_TRUE(last.changed());
    EXPECT_EQ(last.picture().pixels[5], 40);
  }
}

// A text picture drawn cell by cell as it changes equals the whole picture drawn afresh, and the
// rows it names as changed hold every pixel that differs from the version before.
TEST_F(Watched, TextPicturesDrawnOnlyWhereCellsChangedEqualWholeDrawings) {
  vga.cell(0, 0) = TextCell{'X', 0x8f};  // blinking white
  std::uint32_t noise = 7;
  const auto next = [&noise](std::uint32_t below) {
    noise = noise * 1664525 + 1013904223;
    return (noise >> 8) % below;
  };
  std::vector<std::uint8_t> before = monitor.refresh(vga, kBothOff).picture().pixels;
  std::uint64_t version = monitor.refresh(vga, kBothOff).picture_version();
  for (int step = 1; step < 60; ++step) {
    SCOPED_TRACE(step);
    switch (next(4)) {
      case 0:
        vga.cell(static_cast<int>(next(25)), static_cast<int>(next(80))) =
            TextCell{static_cast<std::uint8_t>(next(256)), static_cast<std::uint8_t>(next(256))};
        break;
      case 1: vga.set_cursor(CursorPosition{static_cast<int>(next(25)), static_cast<int>(next(80))}); break;
      case 2:
        vga.set_cursor_shape(CursorShape{static_cast<std::uint8_t>(next(16)), static_cast<std::uint8_t>(next(16))});
        break;
      default: break;  // only the blink phases move on
    }
    const FinishedFrame& frame = monitor.refresh(vga, text_refresh(step * 8));
    if (!frame.changed()) continue;
    IndexedFrame whole;
    decode_indexed(vga, whole, frame.phase());
    ASSERT_EQ(frame.picture().pixels, whole.pixels);
    EXPECT_EQ(frame.picture_version(), ++version);
    const RowSpan rows = frame.changed_rows();
    for (int y = 0; y < kTextHeight; ++y) {
      const bool differs = !std::equal(whole.pixels.begin() + y * kTextWidth,
                                       whole.pixels.begin() + (y + 1) * kTextWidth, before.begin() + y * kTextWidth);
      if (differs) {
        ASSERT_TRUE(y >= rows.begin && y < rows.end) << "row " << y;
      }
    }
    before = whole.pixels;
  }
}

}  // namespace
}  // namespace outro
