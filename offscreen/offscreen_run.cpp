// The off-screen run: a virtual front end, one play of the session on a virtual tick clock, snapshots on request.
#include "offscreen/offscreen_run.h"

#include "offscreen/snapshot_writer.h"
#include "session/show_session.h"

namespace outro {

OffscreenResult run_offscreen(const OffscreenOptions& options) {
  OffscreenResult result;
  std::optional<SnapshotWriter> snapshots;
  if (options.snapshot_directory) {
    HostResult<SnapshotWriter> opened = SnapshotWriter::open(*options.snapshot_directory);
    if (!opened) {  // the show does not run for a folder it could not write
      result.snapshots_written = opened.error();
      result.final_screen = std::make_unique<Vga>(options.supports_640x480);
      return result;
    }
    snapshots.emplace(std::move(opened).value());
  }

  VirtualFrontEnd front_end;
  for (const auto& [at, key] : options.keys) front_end.schedule_key(at, key);
  front_end.set_frame_sink(options.frame_sink);
  front_end.set_colour_stage(options.colour_stage);
  front_end.set_file_wait(options.file_wait);

  SessionPlan plan;
  plan.first =
      PlayPlan{TickClock::at_tick(options.start_ticks), options.credits_directory, snapshots ? &*snapshots : nullptr};
  plan.machine.stores_per_second = options.stores_per_second;
  plan.machine.supports_640x480 = options.supports_640x480;
  plan.machine.monitor = options.monitor;
  plan.play_ended = [&](Machine& machine, const ShowOutcome&) {
    result.length = machine.now();
    result.final_screen = std::make_unique<Vga>(machine.vga());
    if (options.frame_sink) result.final_frame = std::make_unique<FinishedFrame>(machine.frame_now());
  };
  result.outcome = ShowSession(front_end, std::move(plan)).run().outcome;
  if (snapshots) {
    result.snapshots = snapshots->names();
    result.snapshots_written = snapshots->commit();
  }
  return result;
}

}  // namespace outro
