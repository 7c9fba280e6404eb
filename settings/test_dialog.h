#pragma once

#include "controls/controls.h"

namespace tablo::app {
class Program;
}

namespace tablo::settings {

// The test patterns: each pick puts one fixed pattern into the ten value edits and uploads it.
class TForm11 : public controls::Window {
  app::Program& program_;

 public:
  explicit TForm11(app::Program& program);

  controls::RadioGroup RadioGroup1{this};  // "Test Mode"
  controls::Button Button2{this};          // "Close"

  void FormShow();
  void RadioGroup1Click();
  void Button2Click();
};

}  // namespace tablo::settings
