// Runs the whole show off-screen on virtual time: for tests, tools and benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_result.h"
#include "offscreen/virtual_front_end.h"
#include "show/show.h"

namespace outro {

struct OffscreenOptions {
  std::uint32_t start_ticks = 0;
  std::uint64_t stores_per_second = 0;  // 0: drawing takes no emulated time
  bool supports_640x480 = true;
  MonitorKind monitor = MonitorKind::colour;
  std::filesystem::path credits_directory = ".";
  std::optional<std::filesystem::path> snapshot_directory;  // put in place whole after the show
  std::vector<std::pair<Nanos, KeyPress>> keys;  // pressed at these virtual times
  VirtualFrontEnd::FrameSink frame_sink;          // every presented refresh, if set
  ColourStage colour_stage = nullptr;             // the frames' palettes go through it (their look's)
  VirtualFrontEnd::FileWait file_wait;            // the wait for a credits file that can block, if set
};

struct OffscreenResult {
  ShowOutcome outcome;
  Nanos length{0};                      // virtual time the show took
  std::unique_ptr<Vga> final_screen;    // the machine's video state after the end sequence
  std::unique_ptr<FinishedFrame> final_frame;  // with a frame_sink: the monitor's frame of it at `length`
  std::vector<std::string> snapshots;   // base names of the snapshots written
  HostStatus snapshots_written;         // the snapshot folder's first failure; the show does not run
                                        // when the folder cannot be started
};

OffscreenResult run_offscreen(const OffscreenOptions& options);

}  // namespace outro
