// outro-render as a program: the video checked with ffprobe, repeatable frames and snapshots, the
// snapshot list of a short show, the run-time error's status and screen, usage errors, the progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "child_process.h"
#include "indexed_png.h"
#include "offscreen/snapshot_moments.h"
#include "platform/tick_clock.h"
#include "show/show.h"
#include "temp_folder.h"

namespace outro {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::ChildProcess;
using testing::file_bytes;
using testing::ProgramRun;

constexpr std::chrono::minutes kRunLimit{10};  // far above any run here, even on a loaded machine
const fs::path kTool = fs::path(OUTRO_BINARY_DIR) / "outro-render";
constexpr int kCreditLines = 4;

// The show's length when drawing takes no time: every pause then starts on a tick boundary and
// lasts its whole number of ticks. Ticks per pause from the script: 60 flashes of 2, 36 before the
// spiral, 18 after the heading, one per entry (L + 1 + 27 of them), 36 after the last entry, 9 per
// globe, 36 on white, 30 collapse passes of 1, 16 fading colours of 2.
Nanos paced_length_at_max_speed(int credit_lines) {
  const std::int64_t ticks = 60 * 2 + 36 + 18 + (credit_lines + 1 + 27) + 36 + 5 * 9 + 36 + 30 + 16 * 2;
  return Nanos(ticks * 65536 * 1'000'000'000LL / 1193180);
}

// Runs `argv` to its end with its output caught in files of `scratch`.
ProgramRun run_child(const std::vector<std::string>& argv, const fs::path& scratch, ChildOptions options = {}) {
  return testing::run_program(argv, scratch, options, kRunLimit);
}

// The video stream's fields as ffprobe reports them.
std::map<std::string, std::string> probe_video(const fs::path& video, const fs::path& scratch) {
  const ProgramRun probe =
      run_child({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                 "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames", "-of",
                 "default=noprint_wrappers=1", video.string()},
                scratch);
  std::map<std::string, std::string> fields;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct RenderTool : ::testing::Test {
  void SetUp() override {
    std::string credits;
    for (int i = 1; i <= kCreditLines; ++i) credits += "credit " + std::to_string(i) + "\r\n";
    folder.write("surpri~1.txt", credits);
  }

  // Runs outro-render on the test's credits at a fixed start tick, with `args` after them.
  ProgramRun render(std::vector<std::string> args, const fs::path& credits = {}) const {
    args.insert(args.begin(), {"--credits", (credits.empty() ? folder.path() : credits).string(),
                               "--start-ticks", "4321"});
    args.insert(args.begin(), kTool.string());
    return run_child(args, scratch);
  }
  fs::path at(const std::string& name) const { return folder.path() / name; }

  testing::TempFolder folder;
  testing::TempFolder scratch_folder;
  const fs::path& scratch = scratch_folder.path();
};

struct RenderVideo : RenderTool {
  void SetUp() override {
    RenderTool::SetUp();
    if (!testing::program_installed("ffmpeg") || !testing::program_installed("ffprobe")) {
      GTEST_SKIP() << "ffmpeg or ffprobe not installed";
    }
  }
};

TEST_F(RenderVideo, Mp4HasTheSizeTheMonitorRateAndThePacedLengthOfTheShow) {
  const ProgramRun run = render({"--video", at("show.mp4").string(), "--size", "320x240", "--speed", "max"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "quiet when standard error is not a terminal";

  auto fields = probe_video(at("show.mp4"), scratch);
  EXPECT_EQ(fields["codec_name"], "h264");
  EXPECT_EQ(fields["pix_fmt"], "yuv420p");
  EXPECT_EQ(fields["width"], "320");
  EXPECT_EQ(fields["height"], "240");
  EXPECT_EQ(fields["r_frame_rate"], "283220/4041");  // 28.322 MHz / (900 x 449)
  const double seconds = std::stod(fields["nb_read_frames"]) * 4041 / 283220;
  const double expected = std::chrono::duration<double>(paced_length_at_max_speed(kCreditLines)).count();
  // Frames run up to the show's end, plus the closing frame of its final screen.
  EXPECT_GE(seconds, expected);
  EXPECT_LE(seconds, expected + 2.0 * 4041 / 283220);
}

TEST_F(RenderVideo, EveryContainerGetsItsCodecAtTheRequestedRate) {
  struct Case {
    std::string file, codec, pix_fmt;
  };
  for (const Case& c : {Case{"show.webm", "vp9", "yuv420p"}, Case{"show.mkv", "h264", "yuv420p"},
                        Case{"show.gif", "gif", ""}}) {
    const ProgramRun run =
        render({"--video", at(c.file).string(), "--size", "160x120", "--speed", "max", "--fps", "8"});
    ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
    auto fields = probe_video(at(c.file), scratch);
    EXPECT_EQ(fields["codec_name"], c.codec) << c.file;
    if (!c.pix_fmt.empty()) {
      EXPECT_EQ(fields["pix_fmt"], c.pix_fmt) << c.file;
    }
    EXPECT_EQ(fields["width"], "160") << c.file;
    EXPECT_EQ(fields["r_frame_rate"], "8/1") << c.file;
    const int frames = std::stoi(fields["nb_read_frames"]);
    const double expected = std::chrono::duration<double>(paced_length_at_max_speed(kCreditLines)).count() * 8;
    EXPECT_GE(frames, expected) << c.file;
    EXPECT_LE(frames, expected + 2) << c.file;
  }
}

// The pictures in a video are the frame files' at the same moments: a GIF keeps every colour of
// a frame, so its decoded frames equal the frame files' pixels exactly. At the default drawing speed
// the spiral changes the picture in every frame; the small size puts many frames in ffmpeg's pipe
// at once, 640x480 is the native size of the spiral, the credits and the power-off.
// A GIF of the sharp picture by nearest neighbour (palette frames); the fitted picture's blends may
// take more than a GIF's 256 colours in a frame, which ffmpeg then chooses.
TEST_F(RenderVideo, TheDecodedFramesOfAGifAreTheFrameFilesPixels) {
  for (const auto& [size, fps] : {std::pair{"160x120", "10"}, {"640x480", "3"}}) {
    SCOPED_TRACE(size);
    fs::remove_all(at("frames"));
    const ProgramRun run = render({"--video", at("show.gif").string(), "--frames", at("frames").string(), "--size",
                                   size, "--fps", fps, "--scale", "nearest"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto decode = [&](std::vector<std::string> input, const std::string& name) {
      std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
      argv.insert(argv.end(), input.begin(), input.end());
      argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-fps_mode", "passthrough", at(name).string()});
      const ProgramRun decoded = run_child(argv, scratch);
      EXPECT_EQ(decoded.status, 0) << decoded.err;
      return file_bytes(at(name));
    };
    const std::string video = decode({"-i", at("show.gif").string()}, "video.rgb");
    const std::string frames = decode({"-framerate", fps, "-i", (at("frames") / "%06d.png").string()}, "frames.rgb");
    const std::size_t frame_bytes = std::string_view(size) == "160x120" ? 160 * 120 * 3 : 640 * 480 * 3;
    ASSERT_EQ(video.size(), frames.size());
    ASSERT_EQ(video.size() % frame_bytes, 0u);
    EXPECT_GT(video.size() / frame_bytes, 70u);
    for (std::size_t i = 0; i < video.size() / frame_bytes; ++i) {
      ASSERT_EQ(video.compare(i * frame_bytes, frame_bytes, frames, i * frame_bytes, frame_bytes), 0) << "frame " << i;
    }
  }
}

// At the default drawing speed the spiral grows over many frames and the bar's flicker follows
// the start tick: both must come out the same every time.
TEST_F(RenderTool, TheSameOptionsGiveIdenticalFramesAndSnapshots) {
  const auto run_into = [&](const std::string& name) {
    return render({"--frames", at(name + "-frames").string(), "--snapshots", at(name + "-snapshots").string(),
                   "--size", "160x120"});
  };
  const ProgramRun first = run_into("first");
  const ProgramRun second = run_into("second");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;

  for (const std::string kind : {"-frames", "-snapshots"}) {
    const std::vector<std::string> names = file_names(at("first" + kind));
    ASSERT_EQ(names, file_names(at("second" + kind))) << kind;
    ASSERT_GT(names.size(), 100u) << kind;
    for (const std::string& name : names) {
      ASSERT_EQ(file_bytes(at("first" + kind) / name), file_bytes(at("second" + kind) / name)) << name;
    }
  }
  const std::vector<std::string> frames = file_names(at("first-frames"));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06zu.png", i);
    ASSERT_EQ(frames[i], name);
  }
}

TEST_F(RenderTool, TheMonitorLookGivesTheSameRgbFramesOnEveryRunAndLeavesSnapshotsAsTheyAre) {
  const auto run_into = [&](const std::string& name, bool crt) {
    std::vector<std::string> args = {"--frames",    at(name + "-frames").string(),
                                     "--snapshots", at(name + "-snapshots").string(),
                                     "--size",      "320x240"};
    if (crt) args.push_back("--crt");
    return render(args);
  };
  for (const auto& [name, crt] : {std::pair{"sharp", false}, {"crt", true}, {"crt-again", true}}) {
    const ProgramRun run = run_into(name, crt);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::vector<std::string> frames = file_names(at("crt-frames"));
  ASSERT_EQ(frames, file_names(at("sharp-frames")));
  for (const std::string& name : frames) {
    const auto crt = file_bytes(at("crt-frames") / name);
    ASSERT_EQ(crt, file_bytes(at("crt-again-frames") / name)) << name;
    ASSERT_GT(crt.size(), 25u);
    ASSERT_EQ(crt[25], 2) << name << ": PNG colour type 2, RGB";
  }
  for (const std::string& name : file_names(at("sharp-snapshots"))) {
    ASSERT_EQ(file_bytes(at("crt-snapshots") / name), file_bytes(at("sharp-snapshots") / name)) << name;
  }
}

// Whether the RGB PNG `file` has a pixel whose channels differ, and whether it has one not black.
std::pair<bool, bool> coloured_and_lit(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {true, false};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {true, false};
  bool coloured = false, lit = false;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    coloured = coloured || rgb[i] != rgb[i + 1] || rgb[i + 1] != rgb[i + 2];
    lit = lit || rgb[i] != 0;
  }
  return {coloured, lit};
}

// A mono monitor's look at the shadow mask's size: grey palettes, no mask and a white phosphor, so
// no frame holds a colour; the colour monitor's frames there do.
TEST_F(RenderTool, TheMonoMonitorsLookAt1920x1440HasNoColour) {
  for (const char* monitor : {"mono", "colour"}) {
    SCOPED_TRACE(monitor);
    const fs::path frames = at(std::string(monitor) + "-frames");
    const ProgramRun run = render(
        {"--frames", frames.string(), "--size", "1920x1440", "--fps", "2", "--look", "crt", "--monitor", monitor});
    ASSERT_EQ(run.status, 0) << run.err;
    bool coloured = false, lit = false;
    for (const std::string& name : file_names(frames)) {
      const auto [frame_coloured, frame_lit] = coloured_and_lit(frames / name);
      if (std::string(monitor) == "mono") {
        EXPECT_FALSE(frame_coloured) << name;
      }
      coloured = coloured || frame_coloured;
      lit = lit || frame_lit;
    }
    EXPECT_TRUE(lit);
    EXPECT_EQ(coloured, std::string(monitor) == "colour");
  }
}

TEST_F(RenderTool, SnapshotsNameEveryPauseSceneEndAndTheFinalScreen) {
  const ProgramRun run = render({"--snapshots", at("snapshots").string(), "--speed", "max"});
  ASSERT_EQ(run.status, 0) << run.err;

  // Each scene's pauses as kScenes counts them and its end; text screens also get a .txt.
  struct TextScreens {
    bool pauses, end;
  };
  const std::map<std::string_view, TextScreens> text_screens_of_scene = {{"detuning", {true, true}},
                                                                         {"spiral", {false, false}},
                                                                         {"credits", {false, false}},
                                                                         {"globes", {false, false}},
                                                                         {"power_off", {false, true}}};
  std::vector<std::string> expected = {"final.png", "final.txt"};
  const auto add = [&](const std::string& name, bool text) {
    expected.push_back(name + ".png");
    if (text) expected.push_back(name + ".txt");
  };
  for (const Scene& scene : kScenes) {
    const auto text = text_screens_of_scene.find(scene.name);
    ASSERT_NE(text, text_screens_of_scene.end())
        << "which of its snapshots are text screens, for the scene " << scene.name;
    for (int pause = 1; pause <= scene.pauses.with_credit_lines(kCreditLines); ++pause)
      add(pause_moment_name(scene.name, pause), text->second.pauses);
    add(std::string(scene.name) + "-end", text->second.end);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(file_names(at("snapshots")), expected);
}

TEST_F(RenderTool, MissingCreditsRenderTheReportAndExitWithItsNumber) {
  const fs::path empty = folder.make_folder("no-credits");
  // Nearest neighbour keeps the frames' palette indices, which the last frame is read by.
  const ProgramRun run = render({"--snapshots", at("snapshots").string(), "--frames", at("frames").string(), "--size",
                                 "160x120", "--speed", "max", "--scale", "nearest"},
                                empty);
  EXPECT_EQ(run.status, 53);
  EXPECT_EQ(line_count(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("53"), std::string::npos) << run.err;

  EXPECT_EQ(file_names(at("snapshots")), (std::vector<std::string>{"final.png", "final.txt"}));
  std::ifstream text(at("snapshots") / "final.txt");
  std::string row1, row2;
  std::getline(text, row1);
  std::getline(text, row2);
  EXPECT_EQ(row1, "");
  EXPECT_EQ(row2.rfind("Error 53 at pgm-ctr: ", 0), 0u) << row2;

  // The video's last frame shows the report: light grey glyphs on the black screen.
  const std::vector<std::string> frames = file_names(at("frames"));
  ASSERT_FALSE(frames.empty());
  const auto last = testing::read_indexed_png(at("frames") / frames.back());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->width, 160);
  EXPECT_TRUE(std::any_of(last->indices.begin(), last->indices.end(), [](auto i) { return i != 0; }));
}

TEST_F(RenderTool, BadOptionsAndUnwritableOutputsExitWith2AndOneLineBeforeTheShowRuns) {
  const fs::path file = folder.write("plain-file", "x");
  fs::create_directory(at("folder.mp4"));
  const std::vector<std::vector<std::string>> cases = {
      {"--size", "320x200"},
      {"--video", at("show.avi").string()},
      {"--speed", "fast"},
      {"--colour"},
      {"--snapshots", file.string()},
      {"--snapshots", (file / "sub").string()},
      {"--video", at("missing/show.mp4").string()},
      {"--video", at("folder.mp4").string()},
  };
  for (std::vector<std::string> args : cases) {
    const std::string shown = args[0] + " " + (args.size() > 1 ? args[1] : "");
    args.insert(args.end(), {"--frames", at("frames").string()});
    const ProgramRun run = render(args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(line_count(run.err), 1) << shown << ": " << run.err;
    EXPECT_EQ(run.err.rfind("outro-render: ", 0), 0u) << shown << ": " << run.err;
    EXPECT_TRUE(!fs::exists(at("frames")) || fs::is_empty(at("frames"))) << shown << ": frames were written";
  }
}

// A --credits path the system refuses to look at is a bad option like any other, never an
// internal error.
TEST_F(RenderTool, ACreditsPathThatCannotBeLookedAtIsRefusedWith2AndOneLine) {
  fs::create_symlink("loop-b", at("loop-a"));
  fs::create_symlink("loop-a", at("loop-b"));
  const fs::path locked = folder.make_folder("locked");
  fs::create_directory(locked / "inside");
  fs::permissions(locked, fs::perms::none);
  const bool unsearchable = ::access((locked / "inside").c_str(), F_OK) != 0;  // root may search anything
  const struct {
    std::string name;
    fs::path credits;
  } cases[] = {
      {"a link loop", at("loop-a")},
      {"a name of 300 characters", at(std::string(300, 'c'))},
      {"an unsearchable parent", locked / "inside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.credits == locked / "inside" && !unsearchable) continue;
    const ProgramRun run = render({"--snapshots", at("snapshots").string()}, c.credits);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("outro-render: --credits: ")) << run.err;
    EXPECT_FALSE(fs::exists(at("snapshots")));
  }
  fs::permissions(locked, fs::perms::owner_all);
}

// Paths of 100 KB are cut in the one line, their reason kept.
TEST_F(RenderTool, AHugePathIsCutInItsLine) {
  const std::string huge(100'000, 'a');
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--frames", at(huge).string()},
                                               {"--snapshots", at("s").string(), "--credits", huge}}) {
    SCOPED_TRACE(args[0]);
    const ProgramRun run = render(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(line_count(run.err), 1);
    EXPECT_LE(run.err.size(), 500u) << run.err.substr(0, 200);
  }
}

TEST_F(RenderTool, AMissingFfmpegSaysHowToInstallIt) {
  ChildOptions no_programs;
  no_programs.environment["PATH"] = folder.make_folder("empty-path").string();
  const ProgramRun run = run_child(
      {kTool.string(), "--video", at("show.mp4").string(), "--credits", folder.path().string()}, scratch, no_programs);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(line_count(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("apt-get install ffmpeg"), std::string::npos) << run.err;
}

// Runs `argv` with its standard error on a pseudo-terminal; returns what the terminal received.
ProgramRun run_on_terminal(const std::vector<std::string>& argv, const fs::path& scratch) {
  ProgramRun result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
  ChildOptions options;
  options.stdout_file = scratch / "stdout";
  options.stderr_file = ptsname(master);
  const int terminal = open(options.stderr_file.c_str(), O_RDWR | O_NOCTTY);  // held open: no EIO between writes
  ChildProcess child(argv, options);
  const auto drain = [&](int timeout_ms) {
    pollfd ready{master, POLLIN, 0};
    char buffer[4096];
    while (poll(&ready, 1, timeout_ms) == 1) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      result.err.append(buffer, static_cast<std::size_t>(got));
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (child.running() && std::chrono::steady_clock::now() < deadline) drain(50);
  drain(0);
  result.status = child.wait_for_exit(std::chrono::milliseconds(0));
  result.out = file_bytes(options.stdout_file);
  close(terminal);
  close(master);
  return result;
}

TEST_F(RenderTool, AProgressLineIsDrawnWhenStandardErrorIsATerminal) {
  const ProgramRun run = run_on_terminal({kTool.string(), "--credits", folder.path().string(), "--start-ticks", "0",
                                          "--frames", at("frames").string(), "--size", "160x120", "--speed", "max"},
                                         scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The last redraw reports the whole show and every frame written, then the line is ended.
  ASSERT_GT(run.err.size(), 3u);
  const std::size_t last = run.err.rfind('\r', run.err.size() - 3);
  ASSERT_NE(last, std::string::npos) << run.err;
  const std::string line = run.err.substr(last + 1);
  const std::string frames = std::to_string(file_names(at("frames")).size()) + " frames";
  EXPECT_NE(line.find("[##############################]"), std::string::npos) << line;
  EXPECT_NE(line.find(frames), std::string::npos) << line;
  EXPECT_NE(line.find("0:00 left"), std::string::npos) << line;
  EXPECT_EQ(run.err.substr(run.err.size() - 2), "\r\n");  // the terminal turns the line feed into CR LF
}

TEST_F(RenderTool, HelpListsEveryOption) {
  const ProgramRun run = run_child({kTool.string(), "--help"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const char* option : {"--video", "--frames", "--snapshots", "--fps", "--size", "--start-ticks", "--speed",
                             "--credits", "--crt", "--help", "--version"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

TEST_F(RenderTool, VersionIsTheProjectVersion) {
  const ProgramRun run = run_child({kTool.string(), "--version"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "outro-render " OUTRO_VERSION "\n");
}

TEST_F(RenderTool, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    ChildOptions options;
    options.stdout_file = "/dev/full";
    options.stderr_file = scratch / "stderr";
    ChildProcess child({kTool.string(), option}, options);
    EXPECT_EQ(child.wait_for_exit(kRunLimit), 2);
    EXPECT_EQ(file_bytes(options.stderr_file), "outro-render: cannot write to standard output: " +
                                                   std::string(std::strerror(ENOSPC)) + "\n");
  }
}

}  // namespace
}  // namespace outro
