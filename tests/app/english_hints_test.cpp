// Every window's Georgian text carries an English hint, for an operator or installer who does not
// read Georgian.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "settings/notice_dialogs.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

// The Georgian blocks: Mkhedruli and Asomtavruli, Mtavruli, Nuskhuri.
bool is_georgian(char32_t c) {
  return (c >= 0x10A0 && c <= 0x10FF) || (c >= 0x1C90 && c <= 0x1CBF) ||
         (c >= 0x2D00 && c <= 0x2D2F);
}

bool has_georgian(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the UTF-8 sequence length: below 0x80 one byte, below 0xE0 two, below
    // 0xF0 three, otherwise four.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The lead byte keeps only its payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    // Each continuation byte adds six bits. The bound on i + k stops a sequence cut off at the end
    // of the text from reading past it.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (is_georgian(c))
      return true;
    // A whole sequence is skipped, so i always lands on the next lead byte.
    i += length;
  }
  return false;
}

// Read by someone who reads no Georgian: Latin letters, and no Georgian.
bool is_english_hint(std::string_view hint) {
  bool letters = false;
  for (const char c : hint)
    letters = letters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letters && !has_georgian(hint);
}

// The texts a control shows of its own: its caption and, for a choice, its items.
std::vector<std::string> texts_of(const controls::Control& control) {
  // Only one kind of text is taken per control: the first matching cast decides.
  if (const auto* window = dynamic_cast<const controls::Window*>(&control))
    return {window->caption()};
  if (const auto* panel = dynamic_cast<const controls::Panel*>(&control))
    return {panel->caption()};
  if (const auto* label = dynamic_cast<const controls::Label*>(&control))
    return {label->caption()};
  if (const auto* button = dynamic_cast<const controls::Button*>(&control))
    return {button->caption()};
  if (const auto* box = dynamic_cast<const controls::CheckBox*>(&control))
    return {box->caption()};
  if (const auto* group = dynamic_cast<const controls::RadioGroup*>(&control)) {
    // A choice control shows its items as well as its caption (a radio group) or its current text
    // (a combo box), so all of them are checked.
    std::vector<std::string> texts = group->items();
    texts.push_back(group->caption());
    return texts;
  }
  if (const auto* combo = dynamic_cast<const controls::ComboBox*>(&control)) {
    std::vector<std::string> texts = combo->items();
    texts.push_back(combo->text());
    return texts;
  }
  // Controls of other kinds show no text of their own here.
  return {};
}

// "window: text" for each Georgian text of the window, its controls and its menu that has no
// English hint.
void collect_unhinted(const controls::Control& control, const std::string& window,
                      std::vector<std::string>& unhinted) {
  for (const std::string& text : texts_of(control)) {
    // A control has one tooltip, which serves as the hint for every text it shows; each Georgian
    // text without one gets its own report line.
    if (has_georgian(text) && !is_english_hint(control.tooltip()))
      unhinted.push_back(window + ": " + text + " (hint '" + control.tooltip() + "')");
  }
  // Containers are walked recursively, so controls nested in panels are reached too.
  if (const auto* container = dynamic_cast<const controls::Container*>(&control)) {
    for (const controls::Control* child : container->children())
      collect_unhinted(*child, window, unhinted);
  }
}

// A menu item has no hint to give: its caption itself must be English.
void collect_georgian_menu_items(const std::vector<controls::MenuItem>& items,
                                 const std::string& window, std::vector<std::string>& unhinted) {
  for (const controls::MenuItem& item : items) {
    if (has_georgian(item.caption))
      unhinted.push_back(window + ": menu item " + item.caption);
    // Submenus are walked recursively, so nested menu items are checked as well.
    collect_georgian_menu_items(item.items, window, unhinted);
  }
}

std::vector<std::string> unhinted_texts(std::initializer_list<const controls::Window*> windows) {
  std::vector<std::string> unhinted;
  for (const controls::Window* window : windows) {
    // The window's caption labels each report line so that a failure names its window.
    collect_unhinted(*window, window->caption(), unhinted);
    collect_georgian_menu_items(window->menu(), window->caption(), unhinted);
  }
  return unhinted;
}

// Each text goes on its own indented line, so a failure message lists them one below another.
std::string lines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts)
    joined += "\n  " + text;
  return joined;
}

// The helpers are checked first, so that a failure of the window check points at the windows
// rather than the detection.
TEST(EnglishHints, TheTestItselfTellsGeorgianFromEnglish) {
  EXPECT_TRUE(has_georgian("ავტო რეჟიმი"));
  EXPECT_TRUE(has_georgian("Auto ᲐᲕᲢᲝ"));  // Mtavruli
  // The em dash and degree sign are not ASCII, yet they must not count as Georgian.
  EXPECT_FALSE(has_georgian("Port settings, 100% (x100 mSec) — °C"));
  EXPECT_TRUE(is_english_hint("Brightness"));
  EXPECT_FALSE(is_english_hint(""));
  EXPECT_FALSE(is_english_hint("100%"));
  // A hint with Latin letters still fails if it also contains Georgian.
  EXPECT_FALSE(is_english_hint("Auto: ავტო"));
}

TEST(EnglishHints, EveryGeorgianTextOfEveryWindowHasOne) {
  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
  rig.ports.attach("COM3", tablo);
  rig.start_up();
  Program& program = *rig;
  // The about box is not held by the program, so one is built here to be checked with the other
  // windows.
  const settings::AboutBox about(program.main_window.program_folder);
  const auto all_windows = {static_cast<const controls::Window*>(&program.main_window),
                            static_cast<const controls::Window*>(&program.settings_dialog),
                            static_cast<const controls::Window*>(&program.connection_error),
                            static_cast<const controls::Window*>(&program.sending_error),
                            static_cast<const controls::Window*>(&program.reading_error),
                            static_cast<const controls::Window*>(&program.test_dialog),
                            static_cast<const controls::Window*>(&program.tablo_type),
                            static_cast<const controls::Window*>(&program.auto_controls),
                            static_cast<const controls::Window*>(&about)};
  // The selectors change their items with the tablo's kind; their hints must follow.
  for (const bool tablo_timed : {true, false}) {
    SCOPED_TRACE(tablo_timed ? "a tablo with its own time" : "a tablo without its own time");
    program.main_window.offer_choices(tablo_timed, 0, 0);
    const std::vector<std::string> unhinted = unhinted_texts(all_windows);
    EXPECT_TRUE(unhinted.empty()) << "Georgian without an English hint:" << lines(unhinted);
  }
}

}  // namespace
}  // namespace tablo::app
