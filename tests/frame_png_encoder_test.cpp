// The frame files encoded on worker threads: in frame order, byte for byte the files one thread
// writes, repeated pictures written again, and a failed write stops the frames after it.
#include "frontends/render_tool/frame_png_encoder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "files/png_file.h"

namespace outro {
namespace {

// Pictures of the three native sizes with noisy pixels (hard to compress, so the threads overlap)
// and palettes of their own.
std::vector<std::shared_ptr<const HeldPicture>> pictures() {
  std::mt19937 random(7);
  std::vector<std::shared_ptr<const HeldPicture>> all;
  for (const auto& [width, height, colours] : {std::tuple{720, 400, 16}, {640, 480, 16}, {320, 200, 256}}) {
    for (int i = 0; i < 4; ++i) {
      auto held = std::make_shared<HeldPicture>();
      held->mode = width == 720   ? BiosMode::text80x25
                   : width == 640 ? BiosMode::planar640x480
                                  : BiosMode::linear320x200;
      IndexedFrame* picture = &held->picture;
      picture->width = width;
      picture->height = height;
      picture->pixels.resize(static_cast<std::size_t>(width) * height);
      for (std::uint8_t& pixel : picture->pixels) pixel = static_cast<std::uint8_t>(random() % (i + 2) % colours);
      for (int c = 0; c < colours; ++c) {
        picture->palette.push_back(Rgb8{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(c), 9});
      }
      all.push_back(std::move(held));
    }
  }
  return all;
}

struct Frame {
  std::shared_ptr<const HeldPicture> picture;
  bool changed;
};

// A show's frames: each picture, then a run of repeats of it of 0 to 5 frames.
std::vector<Frame> frames() {
  std::vector<Frame> all;
  int repeats = 0;
  for (const auto& picture : pictures()) {
    all.push_back({picture, true});
    for (int i = 0; i < repeats % 6; ++i) all.push_back({picture, false});
    repeats += 5;
  }
  return all;
}

using Files = std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>;

// The files written for `frames` at width x height by `threads` threads, in the order written.
Files encode(const std::vector<Frame>& frames, int width, int height, int threads, ScaleRule scale) {
  Files files;
  FramePngEncoder encoder(
      width, height, threads,
      [&](std::uint64_t index, std::span<const std::uint8_t> png) {
        files.emplace_back(index, std::vector<std::uint8_t>(png.begin(), png.end()));
        return HostStatus{};
      },
      LookChoice{Look::sharp, MonitorKind::colour, scale});
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(encoder.add(i, frames[i].picture, frames[i].changed));
  }
  EXPECT_TRUE(encoder.finish());
  return files;
}

TEST(FramePngEncoder, ManyThreadsWriteTheFilesOfOneThreadInFrameOrder) {
  const std::vector<Frame> show = frames();
  for (const ScaleRule scale : {ScaleRule::fit, ScaleRule::nearest}) {
    for (const auto& [width, height] : {std::pair{800, 600}, {160, 120}}) {
      SCOPED_TRACE(std::to_string(width) + " " + std::string(kScaleRuleWords[static_cast<std::size_t>(scale)].word));
      // The reference: each frame scaled and encoded on this thread, as one loop would.
      Files expected;
      std::vector<std::uint8_t> last;
      for (std::size_t i = 0; i < show.size(); ++i) {
        if (show[i].changed)
          last = still_frame_png(*show[i].picture, width, height, {Look::sharp, MonitorKind::colour, scale});
        expected.emplace_back(i, last);
      }
      EXPECT_EQ(encode(show, width, height, 1, scale), expected);
      EXPECT_EQ(encode(show, width, height, 8, scale), expected);
    }
  }
}

TEST(FramePngEncoder, AFailedWriteIsReturnedAndNoLaterFrameIsWritten) {
  const std::vector<Frame> show = frames();
  std::vector<std::uint64_t> written;
  FramePngEncoder encoder(160, 120, 4, [&](std::uint64_t index, std::span<const std::uint8_t>) {
    if (index == 5) return HostStatus{HostError{"disk full"}};
    written.push_back(index);
    return HostStatus{};
  });
  HostStatus status;
  for (std::size_t i = 0; i < show.size() && status; ++i) status = encoder.add(i, show[i].picture, show[i].changed);
  if (status) status = encoder.finish();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "disk full");
  EXPECT_EQ(written, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace outro
