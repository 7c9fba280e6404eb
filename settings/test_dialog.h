#pragma once

#include <functional>
#include <string>

#include "controls/controls.h"

namespace tablo::settings {

// What the test patterns drive: the main window's value slots and its write.
struct TestPatternLinks {
  std::function<bool()> exchange_running;                  // exchange_running
  std::function<void(int slot, const std::string&)> show;  // set_slot_text, the file unsaved
  std::function<void()> begin_test;                        // begin_test_mode
  std::function<void()> end_test;                          // end_test_mode
  std::function<void()> send;                              // write_prices
  controls::StatusBar& status;                             // status_bar
};

// The test patterns: each pick puts one fixed pattern into the ten value edits and uploads it.
// However the dialog closes, the operator's values come back into the edits, unsent.
class TestPatternDialog : public controls::Window {
  TestPatternLinks links_;

 public:
  explicit TestPatternDialog(TestPatternLinks links);

  controls::RadioGroup pattern{this};   // "Test Mode"
  controls::Button close_button{this};  // "Close"

  void window_shown();
  void pattern_clicked();
  void close_clicked();
  void window_hidden();
  // No pattern can be picked while an exchange runs; releasing gives the list its state back.
  void hold_patterns();
  void release_patterns();

 private:
  bool patterns_enabled_ = true;
};

}  // namespace tablo::settings
