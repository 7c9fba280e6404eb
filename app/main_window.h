#pragma once

#include "controls/controls.h"
#include "controls/services.h"

namespace tablo::app {

// The main window: the whole application as the operator sees it.
class TForm1 : public controls::Window {
 public:
  static constexpr const char* kApplicationTitle = "Zozuvoru_Vivid";
  static constexpr const char* kCaption = "\"KESTA\" LTD. Uploader";

  explicit TForm1(controls::Services& services);

 private:
  controls::Services& services_;
};

}  // namespace tablo::app
