#pragma once

#include <functional>
#include <utility>

namespace tablo::base {

// Runs an action when the scope ends, also when it ends by an exception.
class ScopeExit {
 public:
  explicit ScopeExit(std::function<void()> action) : action_(std::move(action)) {}
  ~ScopeExit() {
    if (action_)
      action_();
  }
  // Runs the action now instead of at the end of the scope.
  void run_now() {
    if (action_)
      std::exchange(action_, nullptr)();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  std::function<void()> action_;
};

}  // namespace tablo::base
