#include "settings/test_dialog.h"

#include <array>
#include <utility>

namespace tablo::settings {

namespace {

constexpr std::array<const char*, 18> kPatterns = {
    "0.0000", "1.1111", "2.2222", "3.3333", "4.4444", "5.5555", "6.6666", "7.7777", "8.8888",
    "9.9999", "88888",  "88.888", "888.88", "8888.8", "88888.", "0.1234", "5.6789", "1.12233..."};
constexpr int kMixedPattern = 17;

}  // namespace

TForm11::TForm11(TestPatternLinks links) : links_(std::move(links)) {
  set_caption("Test");
  set_fixed_size(true);
  set_geometry({20, 600, 377, 200});
  RadioGroup1.set_caption("Test Mode");
  RadioGroup1.set_items({kPatterns.begin(), kPatterns.end()});
  RadioGroup1.set_columns(4);
  RadioGroup1.set_geometry({8, 8, 353, 114});
  Button2.set_caption("Close");
  Button2.set_geometry({286, 128, 75, 25});
  RadioGroup1.on_click = [this] { RadioGroup1Click(); };
  Button2.on_click = [this] { Button2Click(); };
  on_show = [this] { FormShow(); };
  // The close box hides the dialog as "Close" does.
  on_hide = [this] { FormHide(); };
}

void TForm11::FormShow() {
  links_.begin_test();
  links_.status.set_panel_text(0, "Loaded");
  RadioGroup1.set_item_index(-1);
}

void TForm11::FormHide() {
  links_.end_test();
}

void TForm11::RadioGroup1Click() {
  if (links_.exchange_running())
    return;
  const int index = RadioGroup1.item_index();
  const std::string pattern =
      index == kMixedPattern ? "" : kPatterns[static_cast<std::size_t>(index)];
  // A pattern is not a price: the data file keeps the values saved when the dialog opened.
  for (int slot = 1; slot <= 10; ++slot)
    links_.show(slot, pattern);
  if (index == kMixedPattern) {
    for (int slot = 1; slot <= 10; ++slot)
      links_.show(slot, kPatterns[static_cast<std::size_t>(slot - 1)]);
  }
  links_.send();
}

void TForm11::Button2Click() {
  hide();
}

}  // namespace tablo::settings
