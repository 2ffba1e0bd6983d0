// Samples the refreshes the machine presents at one fixed frame rate, as native pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "frontends/render_tool/render_options.h"
#include "pipeline/picture_pipeline.h"
#include "platform/finished_frame.h"

namespace outro {

// Frame i at time i / rate shows the screen as it was then: the latest refresh presented at or
// before that time. The frames before the show's end are followed by one last frame of the screen
// the show ended on, so a show of length T gives ceil(T * rate) + 1 frames.
class FrameSampler {
 public:
  // Receives every frame in order as the native picture, which nothing changes afterwards: a sink
  // may keep it and read it on other threads. `changed` is false when the picture is the previous
  // frame's.
  using Sink =
      std::function<void(std::uint64_t index, const std::shared_ptr<const HeldPicture>& picture, bool changed)>;

  FrameSampler(FrameRate rate, Sink sink);

  // A refresh the machine presented.
  void present(const FinishedFrame& frame);
  // The show ended on `final_frame` (at its time): the remaining frames and the last one.
  void finish(const FinishedFrame& final_frame);

  std::uint64_t frames_emitted() const { return next_frame_; }

  // The number of frames a show of `length` gives.
  static std::uint64_t frame_count(FrameRate rate, Nanos length);

 private:
  // Emits the frames whose time lies before `at` with the picture held now.
  void emit_frames_before(Nanos at);
  // Holds the frame's picture when it changed.
  void hold(const FinishedFrame& frame);
  // Hands the held picture to the sink as the next frame.
  void emit();

  FrameRate rate_;
  Sink sink_;
  std::shared_ptr<const HeldPicture> held_;  // the picture the next frames show
  bool held_changed_ = true;                 // the held picture is not yet emitted
  std::uint64_t next_frame_ = 0;
};

}  // namespace outro
