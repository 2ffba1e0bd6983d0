// Outputs put in place whole: the staging entry beside the target, its lock against a second
// run, a stale one of a killed run, the swap of an earlier folder, and the names an earlier run
// may leave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "files/new_file.h"
#include "files/png_file.h"
#include "files/staged_output.h"
#include "frontends/render_tool/frame_files.h"
#include "offscreen/snapshot_writer.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An RGB PNG of ours: not what a frame or snapshot is.
std::string encode_rgb() {
  const std::vector<std::uint8_t> rgb(2 * 2 * 3, 0x80);
  const std::vector<std::uint8_t> png = encode_rgb_png(2, 2, rgb);
  return std::string(png.begin(), png.end());
}

// A frame file's bytes as outro-render writes them.
std::string frame_png() {
  const std::vector<std::uint8_t> png =
      encode_indexed_png(IndexedFrame{2, 2, {0, 1, 1, 0}, {Rgb8{}, Rgb8{255, 255, 255}}});
  return std::string(png.begin(), png.end());
}

HostResult<StagedOutput> open_frames(const fs::path& target) {
  return StagedOutput::open(target, OutputKind::folder, FrameFiles::is_earlier_file);
}

TEST(StagedOutput, AnEarlierFolderIsReplacedWholeAndNothingIsLeftBeside) {
  testing::TempFolder root;
  const fs::path target = root.make_folder("frames");
  for (const char* name : {"000000.png", "000001.png", "000002.png"})
    root.write("frames/" + std::string(name), frame_png());
  const int earlier = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a reader of the old folder

  HostResult<StagedOutput> staged = open_frames(target);
  ASSERT_TRUE(staged) << staged.error().message;
  EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{".frames.partial", "frames"}));
  ASSERT_TRUE(write_whole_file(staged->fd(), "000000.png", bytes_of("new"), "000000.png"));
  EXPECT_EQ(names_in(target).size(), 3u) << "the target changed before the commit";
  ASSERT_TRUE(staged->commit());

  EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"frames"});
  EXPECT_EQ(names_in(target), std::vector<std::string>{"000000.png"});  // no stale frame of the earlier run
  EXPECT_EQ(file_bytes(target / "000000.png"), "new");
  struct stat old_folder {};
  EXPECT_EQ(::fstat(earlier, &old_folder), 0);
  EXPECT_EQ(old_folder.st_nlink, 0u) << "the earlier folder was emptied in place instead of swapped out";
  ::close(earlier);
}

TEST(StagedOutput, ASecondRunIsRefusedWhileTheFirstHoldsTheOutputAndAnUnfinishedOneLeavesNothing) {
  testing::TempFolder root;
  const fs::path target = root.path() / "show.mp4";
  root.write("show.mp4", "earlier video");
  {
    HostResult<StagedOutput> first = StagedOutput::open(target, OutputKind::file, nullptr);
    ASSERT_TRUE(first) << first.error().message;
    const HostResult<StagedOutput> second = StagedOutput::open(target, OutputKind::file, nullptr);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "another run is writing " + target.string() + "; try again when it has ended");
  }  // the first ends without commit
  EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"show.mp4"});
  EXPECT_EQ(file_bytes(target), "earlier video");
  EXPECT_TRUE(StagedOutput::open(target, OutputKind::file, nullptr));
}

TEST(StagedOutput, TheStagingFolderOfAKilledRunIsRemovedAndBuiltAgain) {
  testing::TempFolder root;
  root.make_folder(".frames.partial");  // unlocked: its run is gone
  root.write(".frames.partial/000000.png", "torn");
  root.write(".frames.partial/.000001.png.partial", "torn");
  HostResult<StagedOutput> staged = open_frames(root.path() / "frames");
  ASSERT_TRUE(staged) << staged.error().message;
  EXPECT_EQ(names_in(root.path() / ".frames.partial"), std::vector<std::string>{});
  ASSERT_TRUE(staged->commit());
  EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"frames"});
}

TEST(StagedOutput, FilesAreCreatedNewNeverThroughALink) {
  testing::TempFolder root;
  const fs::path victim = root.write("victim", "mine");
  fs::create_symlink(victim, root.path() / "000000.png");
  fs::create_symlink(victim, root.path() / ".000001.png.partial");
  const int folder = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const HostResult<UniqueFd> created = create_new_file(folder, "000000.png", root.path() / "000000.png");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, "cannot write " + (root.path() / "000000.png").string() + ": File exists");
  EXPECT_FALSE(write_whole_file(folder, "000001.png", bytes_of("png"), "000001.png"));
  ::close(folder);
  EXPECT_EQ(file_bytes(victim), "mine");
}

TEST(StagedOutput, EarlierOutputIsKnownByItsNames) {
  const std::pair<std::string, bool> frames[] = {
      {"000000.png", true},  {"1234567.png", true},          {"00000.png", false}, {"000000.PNG", false},
      {"00000a.png", false}, {".000000.png.partial", false}, {"notes.txt", false},
  };
  for (const auto& [name, known] : frames) EXPECT_EQ(FrameFiles::is_file_name(name), known) << name;
  const std::pair<std::string, bool> snapshots[] = {
      {"final.png", true},
      {"power_off-end.txt", true},
      {"globes-pause-03.png", true},
      {"credits-pause-123.png", true},
      {"0012-power_off-end.txt", true},  // as earlier versions named them
      {"spiral-.png", false},
      {"-final.png", false},
      {"Final.png", false},
      {"final.jpg", false},
      {".png", false},
      {"000000.png", false},
  };
  for (const auto& [name, known] : snapshots) EXPECT_EQ(SnapshotWriter::is_file_name(name), known) << name;
}

// A file by an earlier output's name is judged by its content too: a user's own 000000.png is not
// taken for a frame and removed.
TEST(StagedOutput, EarlierOutputIsKnownByItsContentToo) {
  testing::TempFolder root;
  const std::string png = frame_png();
  std::string text_screen;
  for (int row = 0; row < 25; ++row) text_screen += row == 3 ? "KORVENT \u00e9\n" : "\n";
  const struct {
    const char* name;
    std::string bytes;
    bool frame, snapshot;
  } cases[] = {
      {"000000.png", png, true, false},
      {"final.png", png, false, true},
      {"final.txt", text_screen, false, true},
      {"000000.png", "my own picture", false, false},
      {"000000.png", png.substr(0, png.size() - 1), false, false},  // cut short
      {"000000.png", png + "more", false, false},                   // more after IEND
      {"000001.png", encode_rgb(), true, false},                    // RGB: blended edges, the monitor look
      {"final.png", encode_rgb(), false, false},                    // but never a snapshot
      {"final.txt", text_screen + "\n", false, false},              // 26 lines
      {"final.txt", "a line with a space \n" + text_screen.substr(1), false, false},
      {"final.txt", std::string(81, 'x') + text_screen, false, false},
  };
  const int folder = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes");
    root.write(c.name, c.bytes);
    EXPECT_EQ(FrameFiles::is_earlier_file(folder, c.name), c.frame);
    EXPECT_EQ(SnapshotWriter::is_earlier_file(folder, c.name), c.snapshot);
    fs::remove(root.path() / c.name);
  }
  ::close(folder);
}

TEST(StagedOutput, AFolderHoldingAnythingElseIsRefusedAndLeftAlone) {
  testing::TempFolder root;
  const fs::path target = root.make_folder("frames");
  root.write("frames/000000.png", frame_png());
  root.make_folder("frames/000001.png");  // a folder by a frame's name
  const HostStatus usable = StagedOutput::check_target(target, OutputKind::folder, FrameFiles::is_earlier_file);
  ASSERT_FALSE(usable);
  EXPECT_EQ(usable.error().message,
            target.string() + " holds 000001.png, which no earlier run wrote; give a new or empty folder");
  EXPECT_FALSE(open_frames(target));
  EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"frames"});
  EXPECT_EQ(names_in(target), (std::vector<std::string>{"000000.png", "000001.png"}));
}

TEST(StagedOutput, AFolderOfItsOwnIsNeededNotTheCurrentOrTheRoot) {
  for (const char* target : {".", "..", "/", "frames/.."}) {
    const HostStatus usable = StagedOutput::check_target(target, OutputKind::folder, FrameFiles::is_earlier_file);
    ASSERT_FALSE(usable) << target;
    EXPECT_EQ(usable.error().message, std::string(target) + " names no file or folder of its own; give one inside it");
  }
}

}  // namespace
}  // namespace outro
