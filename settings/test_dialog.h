#pragma once

#include <functional>
#include <string>

#include "controls/controls.h"

namespace tablo::settings {

// What the test patterns drive: the main window's value slots and its write.
struct TestPatternLinks {
  std::function<bool()> exchange_running;                  // Exchange_Running
  std::function<void(int slot, const std::string&)> show;  // Set_Slot_Text, the file unsaved
  std::function<void()> begin_test;                        // Begin_Test_Mode
  std::function<void()> end_test;                          // End_Test_Mode
  std::function<void()> send;                              // Send_Data
  controls::StatusBar& status;                             // StatusBar1
};

// The test patterns: each pick puts one fixed pattern into the ten value edits and uploads it.
// However the dialog closes, the operator's values come back into the edits, unsent.
class TForm11 : public controls::Window {
  TestPatternLinks links_;

 public:
  explicit TForm11(TestPatternLinks links);

  controls::RadioGroup RadioGroup1{this};  // "Test Mode"
  controls::Button Button2{this};          // "Close"

  void FormShow();
  void RadioGroup1Click();
  void Button2Click();
  void FormHide();
};

}  // namespace tablo::settings
