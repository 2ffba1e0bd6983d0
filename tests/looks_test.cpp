// The looks' registry: one entry per look, F9's round through them, what each asks of a face, and
// the setting that names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "host/show_settings.h"
#include "indexed_png.h"
#include "offscreen/offscreen_run.h"
#include "pipeline/crt_look.h"
#include "pipeline/looks.h"
#include "pipeline/nearest_look.h"
#include "temp_folder.h"

namespace outro {
namespace {

TEST(Looks, EachLookHasOneEntryAndF9GoesThroughAllOfThemBackToTheFirst) {
  std::set<std::string_view> words;
  std::set<Look> values;
  for (const LookEntry& entry : kLooks) {
    words.insert(entry.word);
    values.insert(entry.value);
    EXPECT_EQ(&look_entry(entry.value), &entry);
  }
  EXPECT_EQ(words.size(), kLooks.size());
  EXPECT_EQ(values.size(), kLooks.size());
  EXPECT_EQ(kLooks.front().value, Look::sharp) << "the default";
  Look look = Look::sharp;
  std::set<Look> seen;
  for (std::size_t i = 0; i < kLooks.size(); ++i) {
    seen.insert(look);
    look = next_look(look);
  }
  EXPECT_EQ(look, Look::sharp);
  EXPECT_EQ(seen, values);
}

TEST(Looks, TheRegistryMakesEachLookForTheMonitorAndSaysWhatItNeeds) {
  for (const MonitorKind monitor : {MonitorKind::colour, MonitorKind::mono}) {
    const std::unique_ptr<PictureLook> sharp = make_look({Look::sharp, monitor, ScaleRule::nearest});
    EXPECT_NE(dynamic_cast<NearestLook*>(sharp.get()), nullptr);
    EXPECT_FALSE(look_entry(Look::sharp).draws_output);
    EXPECT_FALSE(sharp->reads_rgb());
    const std::unique_ptr<PictureLook> crt = make_look({Look::crt, monitor});
    EXPECT_NE(dynamic_cast<CrtLook*>(crt.get()), nullptr);
    EXPECT_TRUE(look_entry(Look::crt).draws_output);
    EXPECT_TRUE(crt->reads_rgb());
  }
}

TEST(Looks, TheSettingTakesTheRegistrysWordsAndListsThemWhenItRefuses) {
  for (const LookEntry& entry : kLooks)
    EXPECT_EQ(*read_word(kLookSetting, kLooks, entry.word, SettingSource::command_line), entry.value);
  EXPECT_EQ(read_word(kLookSetting, kLooks, "shiny", SettingSource::environment).error().message,
            "OUTRO_LOOK must be sharp or crt, not \"shiny\"");
  EXPECT_EQ(read_word(kLookSetting, kLooks, "CRT", SettingSource::url).error().message,
            "the URL's look must be sharp or crt, not \"CRT\"");
}

// A colour stage, as a look that recolours has: every frame a face is given goes through it, and no
// snapshot does (they hold the DAC's colours).
Rgb8 blue_only(Rgb8 c) { return {0, 0, c.b}; }

TEST(Looks, AColourStageReachesEveryFrameOfARunAndNoSnapshot) {
  const testing::TempFolder folder;
  OffscreenOptions options;
  options.start_ticks = 0;
  options.credits_directory = std::filesystem::path(OUTRO_SOURCE_DIR) / "data";
  options.snapshot_directory = folder.path() / "snapshots";
  options.colour_stage = blue_only;
  int frames = 0, recoloured = 0;
  options.frame_sink = [&](const FinishedFrame& frame) {
    ++frames;
    for (const Rgb8& c : frame.palette()) {
      ASSERT_EQ(c.r, 0);
      ASSERT_EQ(c.g, 0);
    }
    recoloured += std::any_of(frame.palette().begin(), frame.palette().end(), [](Rgb8 c) { return c.b != 0; });
  };
  const OffscreenResult result = run_offscreen(options);
  ASSERT_EQ(result.outcome.exit_status, 0);
  EXPECT_GT(frames, 1000);
  EXPECT_EQ(recoloured, frames);
  const auto snapshot = testing::read_indexed_png(folder.path() / "snapshots" / "detuning-pause-01.png");
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(std::any_of(snapshot->palette.begin(), snapshot->palette.end(), [](const auto& c) { return c[0] != 0; }));
}

}  // namespace
}  // namespace outro
