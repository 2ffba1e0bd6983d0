// The render run: output checks, ffmpeg, frame files, snapshots and the progress line around run_offscreen.
#include "frontends/render_tool/render_job.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "files/staged_output.h"
#include "frontends/render_tool/frame_files.h"
#include "frontends/render_tool/frame_png_encoder.h"
#include "frontends/render_tool/frame_sampler.h"
#include "frontends/render_tool/progress_bar.h"
#include "frontends/render_tool/video_encoder.h"
#include "host/run_interrupt.h"
#include "host/show_settings.h"
#include "offscreen/offscreen_run.h"
#include "offscreen/snapshot_writer.h"

namespace outro {

namespace {

// Thrown from the frame sink when an output fails: the rest of the show is not rendered.
struct OutputFailed {
  std::string message;
};

HostStatus with_option(const char* option, HostStatus status) {
  if (status) return status;
  return HostError{std::string(option) + ": " + status.error().message};
}

// Whether two paths name one place, "D" and "./D/" alike; a path that cannot be resolved (a link
// loop) is compared as written, and its own check then says what is wrong with it.
bool same_place(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto place = [](const std::filesystem::path& path) {
    std::error_code unresolved;
    std::filesystem::path full = std::filesystem::weakly_canonical(path, unresolved);
    if (unresolved) full = std::filesystem::absolute(path, unresolved).lexically_normal();
    return full.has_filename() ? full : full.parent_path();
  };
  return place(a) == place(b);
}

// The credits folder, or why it cannot be used: it must be a folder that can be looked at.
HostStatus check_credits_folder(const std::filesystem::path& folder) {
  std::error_code error;
  const bool is_folder = std::filesystem::is_directory(folder, error);
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
    return HostError{"--credits: cannot look at " + folder.string() + ": " + error.message()};
  }
  if (!is_folder) return HostError{"--credits: no folder " + folder.string()};
  return {};
}

// Two outputs given the same place would each take the other's staging entry for its own.
HostStatus check_distinct_outputs(const RenderOptions& options) {
  const std::pair<const char*, const std::optional<std::filesystem::path>*> outputs[] = {
      {"--video", &options.video},
      {"--frames", &options.frames_directory},
      {"--snapshots", &options.snapshot_directory}};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      const auto& [first, first_place] = outputs[i];
      const auto& [second, second_place] = outputs[j];
      if (*first_place && *second_place && same_place(**first_place, **second_place)) {
        return HostError{std::string(first) + " and " + second + " need places of their own"};
      }
    }
  }
  return {};
}

// Everything that can be found wrong before the show runs.
HostStatus check_outputs(const RenderOptions& options, std::optional<std::filesystem::path>& ffmpeg) {
  if (HostStatus usable = check_credits_folder(options.credits_directory); !usable) return usable;
  if (HostStatus distinct = check_distinct_outputs(options); !distinct) return distinct;
  if (options.video) {
    ffmpeg = find_ffmpeg();
    if (!ffmpeg) {
      return HostError{std::string("--video needs the ffmpeg program, which is not on PATH; ") + ffmpeg_install_hint()};
    }
    if (HostStatus usable = StagedOutput::check_target(*options.video, OutputKind::file, nullptr); !usable) {
      return with_option("--video", usable);
    }
  }
  if (options.frames_directory) {
    if (HostStatus usable = FrameFiles::check(*options.frames_directory); !usable) {
      return with_option("--frames", usable);
    }
  }
  if (options.snapshot_directory) {
    return with_option("--snapshots", SnapshotWriter::check(*options.snapshot_directory));
  }
  return {};
}

OffscreenOptions show_options(const RenderOptions& options) {
  OffscreenOptions show;
  show.start_ticks = start_ticks_or_now(options.start_ticks);
  show.stores_per_second = options.stores_per_second;
  show.monitor = options.monitor;
  show.colour_stage = look_entry(options.look).colours;
  show.credits_directory = options.credits_directory;
  return show;
}

// The run itself; an interrupting signal throws Interrupted out of it once the outputs are gone.
int render(const RenderOptions& options, std::FILE* messages, bool progress, const RunInterrupt& interrupt) {
  auto fail = [&](const HostStatus& failed) {
    interrupt.check();  // a signal that made ffmpeg fail is the cause to report
    std::fprintf(messages, "outro-render: %s\n", readable_line(failed.error().message).c_str());
    return kUsageStatus;
  };
  std::optional<std::filesystem::path> ffmpeg;
  if (HostStatus usable = check_outputs(options, ffmpeg); !usable) return fail(usable);

  OffscreenOptions show = show_options(options);
  std::unique_ptr<ProgressBar> bar;
  if (progress) bar = std::make_unique<ProgressBar>(messages, run_offscreen(show).length);  // a dry run for the length

  std::optional<StagedOutput> video_file;
  VideoEncoder encoder(interrupt);
  if (options.video) {
    HostResult<StagedOutput> staged = StagedOutput::open(*options.video, OutputKind::file, nullptr);
    if (!staged) return fail(with_option("--video", staged.error()));
    video_file.emplace(std::move(staged).value());
    const HostStatus started =
        encoder.start(*ffmpeg, video_file->fd(), *options.video, options.video_format, options.width, options.height,
                      options.frame_rate(), options.look_choice());
    if (!started) return fail(started);
  }
  std::optional<FrameFiles> frame_files;
  std::optional<FramePngEncoder> frame_encoder;
  if (options.frames_directory) {
    HostResult<FrameFiles> opened = FrameFiles::open(*options.frames_directory);
    if (!opened) return fail(with_option("--frames", opened.error()));
    frame_files.emplace(std::move(opened).value());
    frame_encoder.emplace(
        options.width, options.height,
        frame_threads(options.width, options.height,
                      look_entry(options.look).draws_output || options.scale == ScaleRule::fit),
        [&](std::uint64_t index, std::span<const std::uint8_t> png) { return frame_files->write(index, png); },
        options.look_choice());
  }
  const auto frames_written = [](HostStatus written) {
    if (!written) throw OutputFailed{"--frames: " + written.error().message};
  };
  std::optional<FrameSampler> sampler;
  if (options.samples_frames()) {
    sampler.emplace(options.frame_rate(),
                    [&](std::uint64_t index, const std::shared_ptr<const HeldPicture>& picture, bool changed) {
                      if (frame_encoder) frames_written(frame_encoder->add(index, picture, changed));
                      if (options.video) {
                        const HostStatus written = encoder.write(picture, changed);
                        if (!written) throw OutputFailed{written.error().message};
                      }
                    });
  }
  show.frame_sink = [&](const FinishedFrame& frame) {
    interrupt.check();
    if (sampler) sampler->present(frame);
    if (bar) bar->update(frame.at(), sampler ? sampler->frames_emitted() : 0);
  };
  show.snapshot_directory = options.snapshot_directory;
  show.file_wait = [&](int fd) { interrupt.wait_readable(fd); };

  OffscreenResult result;
  try {
    result = run_offscreen(show);
    if (!result.snapshots_written) throw OutputFailed{"--snapshots: " + result.snapshots_written.error().message};
    if (sampler) sampler->finish(*result.final_frame);
    if (frame_encoder) frames_written(frame_encoder->finish());
    // The progress line ends once ffmpeg has encoded the last frames too.
    if (HostStatus finished = options.video ? encoder.finish() : HostStatus{}; !finished) {
      throw OutputFailed{finished.error().message};
    }
  } catch (const OutputFailed& failed) {
    if (bar) std::fputc('\n', messages);
    return fail(HostError{failed.message});
  }
  if (bar) bar->finish(result.length, sampler ? sampler->frames_emitted() : 0);
  if (options.video) {
    interrupt.check();
    if (HostStatus placed = video_file->commit(); !placed) return fail(with_option("--video", placed));
  }
  if (frame_files) {
    if (HostStatus placed = frame_files->commit(); !placed) return fail(with_option("--frames", placed));
  }
  if (!result.outcome.error_line.empty()) {
    std::fprintf(messages, "outro-render: %s\n", readable_line(result.outcome.error_line).c_str());
  }
  return result.outcome.exit_status;
}

}  // namespace

int run_render(const RenderOptions& options, std::FILE* messages, bool progress) {
  RunInterrupt interrupt;
  try {
    return render(options, messages, progress, interrupt);
  } catch (const Interrupted& stop) {
    if (progress) std::fputc('\n', messages);
    std::fprintf(messages, "outro-render: stopped by %s; the unfinished outputs were removed\n",
                 RunInterrupt::name_of(stop.signal).c_str());
    return signal_status(stop.signal);
  }
}

}  // namespace outro
