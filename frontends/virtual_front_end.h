// A front end on virtual time: no screen, time moves only when the machine sleeps, keys come from a script.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/front_end.h"

namespace outro {

class VirtualFrontEnd : public FrontEnd {
 public:
  // Called at every refresh the machine presents, with the virtual time of that refresh.
  using FrameSink = std::function<void(Nanos, const Vga&)>;

  Nanos now() override { return now_; }
  void poll_keys(Keyboard& keyboard) override;
  void present(const Vga& vga) override {
    if (frame_sink_) frame_sink_(now_, vga);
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
