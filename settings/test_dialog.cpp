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

TestPatternDialog::TestPatternDialog(TestPatternLinks links) : links_(std::move(links)) {
  set_caption("Test");
  set_fixed_size(true);
  set_geometry({20, 600, 377, 200});
  pattern.set_caption("Test Mode");
  pattern.set_items({kPatterns.begin(), kPatterns.end()});
  pattern.set_columns(4);
  // The last item reads like a text cut short, but it is whole: the hint says what it shows.
  pattern.set_tooltip("1.12233...: slot 1 shows 0.0000, slot 2 1.1111, up to 9.9999 in slot 10");
  pattern.set_geometry({8, 8, 353, 114});
  close_button.set_caption("Close");
  close_button.set_geometry({286, 128, 75, 25});
  pattern.on_click = [this] { pattern_clicked(); };
  close_button.on_click = [this] { close_clicked(); };
  on_show = [this] { window_shown(); };
  // The close box hides the dialog as "Close" does.
  on_hide = [this] { window_hidden(); };
}

void TestPatternDialog::window_shown() {
  links_.begin_test();
  links_.status.set_panel_text(0, "Loaded");
  pattern.set_item_index(-1);
}

void TestPatternDialog::window_hidden() {
  links_.end_test();
}

void TestPatternDialog::pattern_clicked() {
  if (links_.exchange_running())
    return;
  const int index = pattern.item_index();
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

void TestPatternDialog::close_clicked() {
  hide();
}

void TestPatternDialog::hold_patterns() {
  patterns_enabled_ = pattern.enabled();
  pattern.set_enabled(false);
}

void TestPatternDialog::release_patterns() {
  pattern.set_enabled(patterns_enabled_);
}

}  // namespace tablo::settings
