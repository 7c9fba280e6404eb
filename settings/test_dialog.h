#pragma once

#include <functional>
#include <string>

#include "controls/controls.h"

namespace tablo::settings {

// What the test patterns drive: the main window's value slots and its write.
struct TestPatternLinks {
  std::function<bool()> exchange_running;                  // Exchange_Running
  std::function<void(int slot, const std::string&)> show;  // Set_Slot_Text, the file unsaved
  std::function<void()> save_values;                       // Save1Click
  std::function<void()> send;                              // Send_Data
  controls::StatusBar& status;                             // StatusBar1
  bool& test_mode;                                         // Test_Mode
};

// The test patterns: each pick puts one fixed pattern into the ten value edits and uploads it.
class TForm11 : public controls::Window {
  TestPatternLinks links_;

 public:
  explicit TForm11(TestPatternLinks links);

  controls::RadioGroup RadioGroup1{this};  // "Test Mode"
  controls::Button Button2{this};          // "Close"

  void FormShow();
  void RadioGroup1Click();
  void Button2Click();
};

}  // namespace tablo::settings
