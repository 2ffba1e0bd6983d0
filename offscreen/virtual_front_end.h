// A front end on virtual time: no screen, time moves only when the machine sleeps, keys come from a script.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/front_end.h"

namespace outro {

class VirtualFrontEnd : public FrontEnd {
 public:
  // Called at every refresh the machine presents.
  using FrameSink = std::function<void(const FinishedFrame&)>;
  // Waits for a file the show reads (FrontEnd::wait_readable); throws to end the run.
  using FileWait = std::function<void(int fd)>;

  Nanos now() override { return now_; }
  void poll_keys(Keyboard& keyboard) override;
  bool shows_frames() const override { return static_cast<bool>(frame_sink_); }
  ColourStage colour_stage() const override { return colour_stage_; }
  void present(const FinishedFrame& frame) override {
    if (frame_sink_) frame_sink_(frame);
  }
  void sleep_until(Nanos t) override {
    if (t > now_) now_ = t;
  }
  void wait_readable(int fd) override {
    if (file_wait_) file_wait_(fd);
  }

  // The key is pressed at the first poll at or after `at`.
  void schedule_key(Nanos at, KeyPress key) { keys_.emplace_back(at, key); }
  void set_frame_sink(FrameSink sink) { frame_sink_ = std::move(sink); }
  void set_file_wait(FileWait wait) { file_wait_ = std::move(wait); }
  // The colours the frames' palettes go through: those of the look that draws them.
  void set_colour_stage(ColourStage stage) { colour_stage_ = stage; }

 private:
  Nanos now_{0};
  std::vector<std::pair<Nanos, KeyPress>> keys_;  // in the order scheduled
  std::size_t next_key_ = 0;
  FrameSink frame_sink_;
  FileWait file_wait_;
  ColourStage colour_stage_ = nullptr;
};

}  // namespace outro
