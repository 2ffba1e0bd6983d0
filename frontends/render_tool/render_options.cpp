// Parsing and checking of outro-render's command line.
#include "frontends/render_tool/render_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/machine.h"

namespace outro {

namespace {

constexpr std::uint64_t kHighestFps = 1000;
constexpr std::array<std::string_view, 11> kValuedOptions = {"--video",          "--frames",
                                                             "--snapshots",      "--fps",
                                                             "--size",           kScaleSetting.option,
                                                             "--start-ticks",    "--speed",
                                                             "--credits",        kMonitorSetting.option,
                                                             kLookSetting.option};

template <typename Number>
std::optional<Number> parse_whole(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<FrameRate> parse_fps(std::string_view text) {
  const std::size_t slash = text.find('/');
  const auto numerator = parse_whole<std::uint64_t>(text.substr(0, slash));
  const auto denominator =
      slash == std::string_view::npos ? std::optional<std::uint64_t>(1) : parse_whole<std::uint64_t>(text.substr(slash + 1));
  if (!numerator || !denominator || *numerator == 0 || *denominator == 0) return std::nullopt;
  if (*numerator > kHighestFps * *denominator || *denominator > 1'000'000) return std::nullopt;
  return FrameRate{*numerator, *denominator};
}

struct Size {
  int width, height;
};

std::optional<Size> parse_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_whole<int>(text.substr(0, x));
  const auto h = parse_whole<int>(text.substr(x + 1));
  if (!w || !h || *w < 4 || *w > kLargestWidth || *w * 3 != *h * 4) return std::nullopt;
  return Size{*w, *h};
}

std::optional<VideoFormat> format_of(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mp4") return VideoFormat::mp4;
  if (extension == ".mkv") return VideoFormat::mkv;
  if (extension == ".webm") return VideoFormat::webm;
  if (extension == ".gif") return VideoFormat::gif;
  return std::nullopt;
}

HostError needs_a_value(std::string_view name) { return {std::string(name) + " needs a value; try --help"}; }

// Applies one option with its value.
HostStatus apply(RenderOptions& options, std::string_view name, std::string_view value) {
  if (value.empty()) return needs_a_value(name);
  if (name == "--video") {
    const auto format = format_of(value);
    if (!format) return refusal(name, "a file name ending in .mp4, .mkv, .webm or .gif", value);
    options.video = std::filesystem::path(value);
    options.video_format = *format;
  } else if (name == "--frames") {
    options.frames_directory = std::filesystem::path(value);
  } else if (name == "--snapshots") {
    options.snapshot_directory = std::filesystem::path(value);
  } else if (name == "--credits") {
    options.credits_directory = std::filesystem::path(value);
  } else if (name == "--fps") {
    options.fps = parse_fps(value);
    if (!options.fps) return refusal(name, "frames per second N or N/D, at most 1000", value);
  } else if (name == "--size") {
    const std::optional<Size> size = parse_size(value);
    if (!size) {
      return refusal(name,
                     "WxH with a 4:3 aspect, at most " + std::to_string(kLargestWidth) + "x" +
                         std::to_string(kLargestHeight) + ", e.g. 1280x960",
                     value);
    }
    options.width = size->width;
    options.height = size->height;
  } else if (name == kScaleSetting.option) {
    const HostResult<ScaleRule> scale = read_word(kScaleSetting, kScaleRuleWords, value, SettingSource::command_line);
    if (!scale) return scale.error();
    options.scale = *scale;
  } else if (name == "--start-ticks") {
    const HostResult<std::uint32_t> ticks = read_start_ticks(value, SettingSource::command_line);
    if (!ticks) return ticks.error();
    options.start_ticks = *ticks;
  } else if (name == kLookSetting.option) {
    const HostResult<Look> look = read_word(kLookSetting, kLooks, value, SettingSource::command_line);
    if (!look) return look.error();
    options.look = *look;
  } else if (name == kMonitorSetting.option) {
    const HostResult<MonitorKind> monitor =
        read_word(kMonitorSetting, kMonitorWords, value, SettingSource::command_line);
    if (!monitor) return monitor.error();
    options.monitor = *monitor;
  } else {  // --speed
    const HostResult<std::uint64_t> speed = read_speed(value, SettingSource::command_line);
    if (!speed) return speed.error();
    options.stores_per_second = *speed;
  }
  return {};
}

bool yuv420(VideoFormat format) { return format != VideoFormat::gif; }

}  // namespace

FrameRate RenderOptions::frame_rate() const {
  if (fps) return *fps;
  return video && video_format == VideoFormat::gif ? kGifFrameRate : kMonitorRefreshRate;
}

HostResult<RenderCommandLine> parse_render_command_line(std::span<const std::string_view> args) {
  RenderCommandLine result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.help = true;
      return result;
    }
    if (arg == "--version") {
      result.version = true;
      return result;
    }
    if (!arg.starts_with("--")) return HostError{"unexpected argument " + quoted_value(arg) + "; try --help"};
    if (arg == kCrtSetting.option) {
      result.options.look = Look::crt;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    if (std::find(kValuedOptions.begin(), kValuedOptions.end(), name) == kValuedOptions.end()) {
      return HostError{"unknown option " + quoted_value(name) + "; try --help"};
    }
    if (equals == std::string_view::npos && i + 1 == args.size()) return needs_a_value(name);
    const HostStatus applied =
        apply(result.options, name, equals != std::string_view::npos ? arg.substr(equals + 1) : args[++i]);
    if (!applied) return applied.error();
  }

  const RenderOptions& options = result.options;
  if (!options.video && !options.frames_directory && !options.snapshot_directory) {
    return HostError{"nothing to write: give --video FILE, --frames DIR or --snapshots DIR; try --help"};
  }
  if (options.video && yuv420(options.video_format) && options.height % 2 != 0) {
    return HostError{"--size: a " + options.video->extension().string() +
                     " video needs an even width and height, e.g. 1280x960 or 320x240"};
  }
  return result;
}

std::string render_help_text() {
  return std::string(R"(Usage: outro-render [OPTION]...
Runs the show off-screen on virtual time, as fast as the machine allows, and writes it as a video,
as numbered frames or as snapshots. The same options give the same files on every run.

Outputs (at least one):
  --video FILE       encode the show with ffmpeg; the extension picks the format:
                     .mp4 and .mkv H.264 (yuv420p), .webm VP9, .gif
  --frames DIR       every video frame as DIR/000000.png, 000001.png, ... (frame N at N/fps s)
  --snapshots DIR    indexed PNGs at native size of every pause start, scene end and the final
                     screen (SCENE-pause-NN, numbered within the scene, SCENE-end, final;
                     .txt for text screens)

Frames:
  --fps N[/D]        frames per second (default: the monitor's refresh, )") +
         std::to_string(kMonitorRefreshRate.numerator) + "/" + std::to_string(kMonitorRefreshRate.denominator) +
         R"( = 70.087 Hz;
                     50 for a .gif); frame N shows the screen as it was at N/fps seconds
  --size WxH         output size with a 4:3 aspect (default 1280x960, at most 3200x2400, where
                     ffmpeg needs under 2 GB of memory); every screen mode fills it, as a 4:3
                     monitor shows it
  --scale RULE       how the sharp picture fills the frame: fit (the default) makes each pixel
                     the area mean of the native pixels it covers, every native pixel as wide as
                     the next but for one blended pixel at its edges (RGB PNGs where a mode
                     blends); integer the largest whole multiple of 640x480, black around;
                     nearest every pixel the native pixel under its centre (the files of before)
  --crt              the monitor look instead of sharp pixels: the mode's scanlines (400, or 480
                     in 640x480), a beam that widens with brightness, a shadow mask from 1920
                     pixels wide and the phosphors' afterglow (red to a tenth in 1.5 ms, green
                     and blue in 0.1 ms); frames are then RGB PNGs
  --look LOOK        the look by its name: sharp (the default) or crt (as --crt); the last of
                     --look and --crt given wins

The show:
  --start-ticks N    timer ticks since midnight at the start, 0 to )" +
         std::to_string(kLargestStartTick) + R"( (default: now);
                     seeds the detuning bar's flicker
  --speed R|max      emulated drawing speed in pixel stores per second (default )" +
         std::to_string(kDefaultStoresPerSecond) + R"();
                     max draws at once
  --credits DIR      where the credits file surpri~1.txt is looked for (default: .)
  --monitor colour|mono  the emulated PC's monitor (default colour); with mono the VGA BIOS sums
                     every palette to grey, so snapshots, frames and video are grey

  --help             show this text
  --version          show the version

A progress bar is drawn on standard error when it is a terminal.
Each output is built beside it as .NAME.partial and put in place when complete, or removed; an
existing folder is replaced only when it holds nothing but an earlier run's frames or snapshots.
Exit status: 0 after the show; the run-time error number when the show ends in one (its report
screen is rendered); 2 for a bad option, an output that cannot be written or is being written by
another run, or a missing ffmpeg; 7 when memory runs out; 128 + N after signal N.
)";
}

}  // namespace outro
