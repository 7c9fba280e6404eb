#include "app/main_window.h"

namespace tablo::app {

TForm1::TForm1(controls::Services& services) : services_(services) {
  set_caption(kCaption);
  set_geometry({20, 20, 370, 536});
  set_fixed_size(true);
}

}  // namespace tablo::app
