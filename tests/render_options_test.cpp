// outro-render's command line: a table of good lines with what they set, and bad lines with their message.
#include <gtest/gtest.h>

#include <sstream>

#include "frontends/render_tool/render_options.h"

namespace outro {
namespace {

HostResult<RenderCommandLine> parse(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  const std::vector<std::string_view> args(words.begin(), words.end());
  return parse_render_command_line(args);
}

TEST(RenderCommandLine, GoodLinesSetTheirOptions) {
  struct Case {
    std::string line;
    VideoFormat format;
    FrameRate rate;
    int width, height;
    std::optional<std::uint32_t> start_ticks;
    std::uint64_t speed;
  };
  const Case cases[] = {
      {"--video a.mp4", VideoFormat::mp4, kMonitorRefreshRate, 1280, 960, std::nullopt, kDefaultStoresPerSecond},
      {"--video=A.GIF", VideoFormat::gif, {50, 1}, 1280, 960, std::nullopt, kDefaultStoresPerSecond},
      {"--video a.webm --fps 25 --size 320x240",
       VideoFormat::webm,
       {25, 1},
       320,
       240,
       std::nullopt,
       kDefaultStoresPerSecond},
      {"--frames d --fps=30000/1001 --start-ticks 1573039 --speed max",
       VideoFormat::mp4,
       {30000, 1001},
       1280,
       960,
       1573039,
       0},
      {"--snapshots s --credits c --speed 3000 --start-ticks 0", VideoFormat::mp4, kMonitorRefreshRate, 1280, 960, 0,
       3000},
      {"--frames d --size 4x3 --fps 7", VideoFormat::mp4, {7, 1}, 4, 3, std::nullopt, kDefaultStoresPerSecond},
      {"--frames d --size 3200x2400", VideoFormat::mp4, kMonitorRefreshRate, 3200, 2400, std::nullopt,
       kDefaultStoresPerSecond},
  };
  for (const Case& c : cases) {
    const HostResult<RenderCommandLine> parsed = parse(c.line);
    ASSERT_TRUE(parsed.ok()) << c.line << ": " << parsed.error().message;
    const RenderOptions& o = parsed->options;
    if (o.video) {
      EXPECT_EQ(o.video_format, c.format) << c.line;
    }
    EXPECT_EQ(o.frame_rate(), c.rate) << c.line;
    EXPECT_EQ(o.width, c.width) << c.line;
    EXPECT_EQ(o.height, c.height) << c.line;
    EXPECT_EQ(o.start_ticks, c.start_ticks) << c.line;
    EXPECT_EQ(o.stores_per_second, c.speed) << c.line;
  }
  EXPECT_EQ(parse("--snapshots s --credits c")->options.credits_directory, "c");
  EXPECT_EQ(parse("--frames d")->options.look, Look::sharp);
  EXPECT_EQ(parse("--frames d --crt")->options.look, Look::crt);
  EXPECT_EQ(parse("--frames d --look crt")->options.look, Look::crt);
  EXPECT_EQ(parse("--frames d --crt --look=sharp")->options.look, Look::sharp) << "the last wins";
  EXPECT_FALSE(parse("--frames d --crt=1").ok()) << "a switch without a value";
  EXPECT_EQ(parse("--frames d")->options.monitor, MonitorKind::colour);
  EXPECT_EQ(parse("--frames d --monitor mono")->options.monitor, MonitorKind::mono);
  EXPECT_EQ(parse("--frames d --monitor=colour")->options.monitor, MonitorKind::colour);
  EXPECT_EQ(parse("--frames d")->options.scale, ScaleRule::fit);
  EXPECT_EQ(parse("--frames d --scale integer")->options.scale, ScaleRule::integer);
  EXPECT_EQ(parse("--frames d --scale=nearest")->options.scale, ScaleRule::nearest);
  EXPECT_TRUE(!parse("--bogus --help").ok() && parse("--video a.mp4 --help")->help);
  EXPECT_TRUE(!parse("--bogus --version").ok() && parse("--video a.mp4 --version")->version);
}

TEST(RenderCommandLine, BadLinesGiveOneLineNamingTheProblem) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "nothing to write"},
      {"--frames", "--frames needs a value"},
      {"--frames=", "--frames needs a value"},
      {"--video a.avi", "--video"},
      {"--video a", "--video"},
      {"--frames d --size 320x200", "--size"},
      {"--frames d --size 320", "--size"},
      {"--frames d --size 0x0", "--size"},
      {"--frames d --size 3204x2403", "--size"},
      {"--video a.mp4 --size 4x3", "even"},
      {"--frames d --fps 0", "--fps"},
      {"--frames d --fps 1001", "--fps"},
      {"--frames d --fps 25.5", "--fps"},
      {"--frames d --start-ticks 1573040", "--start-ticks"},
      {"--frames d --start-ticks -1", "--start-ticks"},
      {"--frames d --speed 0", "--speed"},
      {"--frames d --speed fast", "--speed"},
      {"--frames d --colour", "unknown option \"--colour\""},
      {"--frames d --monitor green", "--monitor must be colour or mono, not \"green\""},
      {"--frames d --look shiny", "--look must be sharp or crt, not \"shiny\""},
      {"--frames d --monitor", "--monitor needs a value"},
      {"--frames d --scale", "--scale needs a value"},
      {"--frames d --scale smooth", "--scale must be fit, integer or nearest, not \"smooth\""},
      {"--frames d extra", "unexpected argument \"extra\""},
  };
  for (const auto& [line, message] : cases) {
    const HostResult<RenderCommandLine> parsed = parse(line);
    ASSERT_FALSE(parsed.ok()) << line;
    const std::string& error = parsed.error().message;
    EXPECT_NE(error.find(message), std::string::npos) << line << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace outro
