// Command-line options of outro-render: what to write, frame rate and size, and the show's settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/host_result.h"
#include "host/show_settings.h"
#include "pipeline/looks.h"
#include "platform/machine.h"

namespace outro {

// Container and codec of --video, chosen by the file name's extension.
enum class VideoFormat { mp4, mkv, webm, gif };

// Frames per second as the exact fraction numerator / denominator.
struct FrameRate {
  std::uint64_t numerator = 1;
  std::uint64_t denominator = 1;
  friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

// The emulated monitor's refresh in the 400-line modes.
inline constexpr FrameRate kMonitorRefreshRate{kTextModeRefresh.numerator, kTextModeRefresh.denominator};
// GIF delays count hundredths of a second and players stretch 1/100 s delays: 50 Hz is the fastest
// rate a GIF plays back faithfully.
inline constexpr FrameRate kGifFrameRate{50, 1};

inline constexpr int kDefaultWidth = 1280;
inline constexpr int kDefaultHeight = 960;
// The largest --size: ffmpeg, its encoders' threads and look-ahead bounded, stays under 2 GB there.
inline constexpr int kLargestWidth = 3200;
inline constexpr int kLargestHeight = 2400;

struct RenderOptions {
  std::optional<std::filesystem::path> video;
  VideoFormat video_format = VideoFormat::mp4;
  std::optional<std::filesystem::path> frames_directory;
  std::optional<std::filesystem::path> snapshot_directory;
  std::optional<FrameRate> fps;  // none: the monitor's refresh (the GIF rate for a .gif video)
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  std::optional<std::uint32_t> start_ticks;  // none: from the host's time of day
  std::uint64_t stores_per_second = kDefaultStoresPerSecond;
  std::filesystem::path credits_directory = ".";
  Look look = Look::sharp;  // --look, or --crt for the monitor look
  // The emulated PC's monitor: with mono the BIOS sums every palette to grey.
  MonitorKind monitor = MonitorKind::colour;
  ScaleRule scale = ScaleRule::fit;  // how the sharp picture fills the frame

  FrameRate frame_rate() const;
  LookChoice look_choice() const { return {look, monitor, scale}; }
  bool samples_frames() const { return video.has_value() || frames_directory.has_value(); }
};

struct RenderCommandLine {
  RenderOptions options;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name; a bad command line gives one line saying why.
HostResult<RenderCommandLine> parse_render_command_line(std::span<const std::string_view> args);

// The --help text.
std::string render_help_text();

}  // namespace outro
