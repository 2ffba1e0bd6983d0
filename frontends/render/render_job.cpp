// The render run: output checks, ffmpeg, frame files, snapshots and the progress line around run_offscreen.
#include "frontends/render/render_job.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "frontends/offscreen_run.h"
#include "frontends/render/frame_files.h"
#include "frontends/render/frame_sampler.h"
#include "frontends/render/progress_bar.h"
#include "frontends/render/video_encoder.h"

namespace outro {

namespace {

// Thrown from the frame sink when an output fails: the rest of the show is not rendered.
struct OutputFailed {
  std::string message;
};

std::string writable_directory(const std::filesystem::path& dir, const char* option) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!std::filesystem::is_directory(dir)) {
    return std::string(option) + ": cannot make the folder " + dir.string() +
           (error ? ": " + error.message() : std::string(": not a folder"));
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return std::string(option) + ": cannot write into " + dir.string() + ": " + std::strerror(errno);
  }
  return {};
}

std::string writable_file(const std::filesystem::path& file) {
  const std::filesystem::path parent = file.parent_path().empty() ? "." : file.parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(parent, error)) return "--video: no folder " + parent.string() + " for " + file.string();
  if (::access(parent.c_str(), W_OK | X_OK) != 0) {
    return "--video: cannot write into " + parent.string() + ": " + std::strerror(errno);
  }
  if (std::filesystem::is_directory(file, error)) return "--video: " + file.string() + " is a folder";
  if (std::filesystem::exists(file, error) && ::access(file.c_str(), W_OK) != 0) {
    return "--video: cannot overwrite " + file.string() + ": " + std::strerror(errno);
  }
  return {};
}

// Everything that can be found wrong before the show runs.
std::string check_outputs(const RenderOptions& options, std::optional<std::filesystem::path>& ffmpeg) {
  if (!std::filesystem::is_directory(options.credits_directory)) {
    return "--credits: no folder " + options.credits_directory.string();
  }
  std::string error;
  if (options.video) {
    ffmpeg = find_ffmpeg();
    if (!ffmpeg) return "--video needs the ffmpeg program, which is not on PATH; install it: apt-get install ffmpeg";
    error = writable_file(*options.video);
  }
  if (error.empty() && options.frames_directory) error = writable_directory(*options.frames_directory, "--frames");
  if (error.empty() && options.snapshot_directory) {
    error = writable_directory(*options.snapshot_directory, "--snapshots");
  }
  return error;
}

OffscreenOptions show_options(const RenderOptions& options) {
  OffscreenOptions show;
  show.start_ticks = options.start_ticks.value_or(TickClock::at_time_of_day(host_time_of_day()).ticks_at(Nanos(0)));
  show.stores_per_second = options.stores_per_second;
  show.credits_directory = options.credits_directory;
  return show;
}

}  // namespace

int run_render(const RenderOptions& options, std::FILE* messages, bool progress) {
  auto fail = [messages](const std::string& message) {
    std::fprintf(messages, "outro-render: %s\n", message.c_str());
    return kRenderUsageError;
  };
  std::optional<std::filesystem::path> ffmpeg;
  if (std::string error = check_outputs(options, ffmpeg); !error.empty()) return fail(error);

  OffscreenOptions show = show_options(options);
  std::unique_ptr<ProgressBar> bar;
  if (progress) bar = std::make_unique<ProgressBar>(messages, run_offscreen(show).length);  // a dry run for the length

  VideoEncoder encoder;
  if (options.video) {
    const std::string error = encoder.start(*ffmpeg, *options.video, options.video_format, options.width,
                                            options.height, options.frame_rate());
    if (!error.empty()) return fail(error);
  }
  std::optional<FrameFiles> frame_files;
  if (options.frames_directory) frame_files.emplace(*options.frames_directory);
  std::optional<FrameSampler> sampler;
  if (options.samples_frames()) {
    sampler.emplace(options.frame_rate(), options.width, options.height,
                    [&](std::uint64_t index, const IndexedFrame& frame, bool changed) {
                      if (frame_files) {
                        const std::string error = frame_files->write(index, frame, changed);
                        if (!error.empty()) throw OutputFailed{"--frames: " + error};
                      }
                      if (options.video) {
                        const std::string error = encoder.write(frame, changed);
                        if (!error.empty()) throw OutputFailed{error};
                      }
                    });
    show.frame_sink = [&](const FinishedFrame& frame) {
      sampler->present(frame);
      if (bar) bar->update(frame.at(), sampler->frames_emitted());
    };
  } else if (bar) {
    show.frame_sink = [&](const FinishedFrame& frame) { bar->update(frame.at(), 0); };
  }
  show.snapshot_directory = options.snapshot_directory;

  OffscreenResult result;
  try {
    result = run_offscreen(show);
    if (sampler) sampler->finish(*result.final_frame);
  } catch (const OutputFailed& failed) {
    if (bar) std::fputc('\n', messages);
    return fail(failed.message);
  }
  if (bar) bar->finish(result.length, sampler ? sampler->frames_emitted() : 0);
  if (options.video) {
    if (const std::string error = encoder.finish(); !error.empty()) return fail(error);
  }
  if (!result.snapshot_error.empty()) return fail("--snapshots: " + result.snapshot_error);
  if (!result.outcome.error_line.empty()) std::fprintf(messages, "outro-render: %s\n", result.outcome.error_line.c_str());
  return result.outcome.exit_status;
}

}  // namespace outro
