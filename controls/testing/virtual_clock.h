#pragma once

#include <chrono>

namespace tablo::controls::testing {

// Time that moves only when a test, a fake device or the virtual services move it.
class VirtualClock {
 public:
  using duration = std::chrono::nanoseconds;

  duration now() const { return now_; }
  void advance(duration by) { now_ += by; }
  void advance_to(duration when) {
    if (when > now_)
      now_ = when;
  }

 private:
  duration now_{0};
};

}  // namespace tablo::controls::testing
