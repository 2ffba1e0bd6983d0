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

  Nanos now() override { return now_; }
  void poll_keys(Keyboard& keyboard) override;
  bool shows_frames() const override { return static_cast<bool>(frame_sink_); }
  void present(const FinishedFrame& frame) override {
    if (frame_sink_) frame_sink_(frame);
  }
  void sleep_until(Nanos t) override {
    if (t > now_) now_ = t;
  }

  // The key is pressed at the first poll at or after `at`.
  void schedule_key(Nanos at, KeyPress key) { keys_.emplace_back(at, key); }
  void set_frame_sink(FrameSink sink) { frame_sink_ = std::move(sink); }

 private:
  Nanos now_{0};
  std::vector<std::pair<Nanos, KeyPress>> keys_;  // in the order scheduled
  std::size_t next_key_ = 0;
  FrameSink frame_sink_;
};

}  // namespace outro
