/*
 * Checks when each control runs its handlers and how it keeps its values in range, along with
 * parent registration, window visibility, virtual timers and guarded actions. Most tests hang a
 * Counter's handler on a control built with a null parent. They drive it through setters (code)
 * and through operator_ methods (the operator's input), then compare the run count with the number
 * of real state changes. The timer tests move a VirtualServices clock by hand, so tick times are
 * exact milliseconds.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/controls.h"
#include "controls/testing/virtual_services.h"

namespace tablo::controls {
namespace {

using namespace std::chrono_literals;

// Counts how often a handler ran.
struct Counter {
  int count = 0;
  // The handler captures this, so the Counter must stay alive and in place while the control can
  // still run it.
  Handler handler() {
    return [this] { ++count; };
  }
};

// Clicks follow real changes from either source: false to true is one, the toggle back to false is
// two, and both repeats add nothing.
TEST(HandlerRules, CheckBoxRunsItsClickWheneverTheStateChanges) {
  CheckBox box(nullptr);
  Counter clicks;
  box.on_click = clicks.handler();
  box.set_checked(true);   // from code, changed
  box.set_checked(true);   // unchanged
  box.toggle();            // the operator's click
  box.set_checked(false);  // unchanged
  EXPECT_EQ(clicks.count, 2);
  EXPECT_FALSE(box.checked());
}

// Only a move to a valid new item clicks. Index 7 has no item and leaves -1 silently, as -1 itself
// does. Index 2 is the second click, and new items drop the selection without a third.
TEST(HandlerRules, RadioGroupRunsItsClickOnlyWhenAnItemBecomesSelected) {
  RadioGroup group(nullptr);
  group.set_items({"a", "b", "c"});
  Counter clicks;
  group.on_click = clicks.handler();
  group.set_item_index(1);   // runs
  group.set_item_index(1);   // same item
  group.set_item_index(-1);  // cleared: no click
  group.set_item_index(7);   // outside the items: selects none
  EXPECT_EQ(clicks.count, 1);
  EXPECT_EQ(group.item_index(), -1);
  group.set_item_index(2);
  group.set_items({"x", "y"});  // new items clear the selection silently
  EXPECT_EQ(clicks.count, 2);
  EXPECT_EQ(group.item_index(), -1);
}

// Caret moves alone are no change. The caret is held within the text: 99 becomes 6, the length of
// "21.000".
TEST(HandlerRules, EditRunsItsChangeWheneverTheTextChanges) {
  Edit edit(nullptr);
  Counter changes;
  edit.on_change = changes.handler();
  edit.set_text("1.000");
  edit.set_text("1.000");
  edit.operator_edit("21.000", 1);
  edit.operator_edit("21.000", 3);  // only the caret moved
  EXPECT_EQ(changes.count, 2);
  EXPECT_EQ(edit.caret(), 3);
  edit.set_caret(99);
  EXPECT_EQ(edit.caret(), 6);
  edit.set_text("1");  // a shorter text pulls the caret in
  EXPECT_EQ(edit.caret(), 1);
}

// Typing "12345" runs the handler once, and its own trim to "123" runs it again; in that second
// run the text is three long, so it stops.
TEST(HandlerRules, AHandlerThatChangesItsOwnEditRunsAgainOnlyForTheRealChange) {
  Edit edit(nullptr);
  int runs = 0;
  edit.on_change = [&] {
    ++runs;
    if (edit.text().size() > 3)
      edit.set_text(edit.text().substr(0, 3));
  };
  edit.operator_edit("12345", 5);
  EXPECT_EQ(edit.text(), "123");
  EXPECT_EQ(runs, 2);
}

// Here only operator_select and operator_set_time run on_change. Selecting index 1 also copies
// that item's text into the box.
TEST(HandlerRules, ComboBoxAndTimePickerSetFromCodeRunNothing) {
  ComboBox combo(nullptr);
  TimePicker picker(nullptr);
  Counter combo_changes, picker_changes;
  combo.on_change = combo_changes.handler();
  picker.on_change = picker_changes.handler();

  combo.set_items({"COM1", "COM2"});
  combo.set_text("COM2");
  combo.set_item_index(0);
  picker.set_time({8, 0, 0});
  EXPECT_EQ(combo_changes.count, 0);
  EXPECT_EQ(picker_changes.count, 0);

  combo.operator_select(1);
  picker.operator_set_time({7, 5, 0});
  EXPECT_EQ(combo_changes.count, 1);
  EXPECT_EQ(combo.text(), "COM2");
  EXPECT_EQ(picker_changes.count, 1);
  EXPECT_EQ(picker.time(), (TimeOfDay{7, 5, 0}));
}

// Text and index stay tied by the first exact match. Unmatched text is kept at -1, even through
// clear_items, so the later items find "COM9" at 2 rather than 4.
TEST(HandlerRules, ComboBoxTextSelectsTheMatchingItem) {
  ComboBox combo(nullptr);
  combo.set_items({"COM3", "COM4"});
  combo.set_text("COM4");
  EXPECT_EQ(combo.item_index(), 1);
  combo.set_text("COM9");
  EXPECT_EQ(combo.item_index(), -1);
  EXPECT_EQ(combo.text(), "COM9");
  combo.clear_items();
  EXPECT_EQ(combo.text(), "COM9");
  // With the same text twice, new items and a new text both pick the first.
  combo.set_items({"USD", "EUR", "COM9", "EUR", "COM9"});
  EXPECT_EQ(combo.item_index(), 2);
  combo.set_text("EUR");
  EXPECT_EQ(combo.item_index(), 1);
}

// set_value(500) clamps to 128. "-" reads as the lower bound -127. The operator's 300 stays out of
// range until leaving clamps it. That is four changes.
TEST(SpinEditTest, CodeClampsTheOperatorIsClampedOnLeavingAndANonNumberReadsAsTheLowerBound) {
  SpinEdit spin(nullptr, -127, 128, 0);
  Counter changes;
  spin.on_change = changes.handler();
  spin.set_value(500);
  EXPECT_EQ(spin.value(), 128);
  spin.operator_edit("-");
  EXPECT_EQ(spin.value(), -127);
  spin.operator_edit("300");
  EXPECT_EQ(spin.value(), 300);
  spin.operator_leave();
  EXPECT_EQ(spin.value(), 128);
  EXPECT_EQ(changes.count, 4);
}

TEST(MemoTest, KeepsTheNewestLinesUpToItsCap) {
  Memo memo(nullptr);
  memo.set_line_cap(3);
  for (int i = 1; i <= 5; ++i)
    memo.add_line("line " + std::to_string(i));
  EXPECT_EQ(memo.lines(), (std::vector<std::string>{"line 3", "line 4", "line 5"}));
}

TEST(ProgressBarTest, PositionStaysInsideTheRange) {
  ProgressBar bar(nullptr);
  bar.set_range(0, 1000);
  bar.set_position(1200);
  EXPECT_EQ(bar.position(), 1000);
  bar.set_position(-5);
  EXPECT_EQ(bar.position(), 0);
}

TEST(ContainerTest, ChildrenRegisterWithTheirParentAndLeaveWhenDestroyed) {
  Window window;
  Panel panel(&window);
  {
    Label label(&panel);
    EXPECT_EQ(panel.children().size(), 1u);
  }
  EXPECT_TRUE(panel.children().empty());
  EXPECT_EQ(window.children().size(), 1u);
  EXPECT_FALSE(window.visible());
}

// Two shows give one on_show, and close with hide gives one on_hide between them.
TEST(WindowTest, ShowAndHideRunTheirHandlersOnlyOnARealChange) {
  Window window;
  Counter shows, hides;
  window.on_show = shows.handler();
  window.on_hide = hides.handler();
  window.show();
  window.show();
  window.close();
  window.hide();
  EXPECT_EQ(shows.count, 1);
  EXPECT_EQ(hides.count, 1);
}

// With a 10 ms period the timer ticks at 10, 20 and 30. Disabled at 35, it misses 45 and 55.
// Re-enabled at 55, it is next due at 65, which the repeated enable leaves alone.
TEST(VirtualTimeTest, TimersTickEveryPeriodAndRestartWhenEnabledAgain) {
  testing::VirtualServices services;
  Timer timer(services, 10ms, true);
  std::vector<long long> ticks;
  timer.on_tick = [&] {
    ticks.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(services.clock().now()).count());
  };
  services.run_for(35ms);
  EXPECT_EQ(ticks, (std::vector<long long>{10, 20, 30}));

  timer.set_enabled(false);
  services.run_for(20ms);   // stopped: nothing
  timer.set_enabled(true);  // at 55 ms: a fresh period
  timer.set_enabled(true);  // already running: no restart
  services.run_for(12ms);
  EXPECT_EQ(ticks.back(), 65);
  EXPECT_EQ(ticks.size(), 4u);
}

// Ten periods are owed after 100 ms without pumping, yet only one tick comes: missed ticks are not
// made up.
TEST(VirtualTimeTest, ATimerThatFellBehindTicksOncePerPump) {
  testing::VirtualServices services;
  Timer timer(services, 10ms, true);
  int ticks = 0;
  timer.on_tick = [&] { ++ticks; };
  services.clock().advance(100ms);
  services.process_events();
  services.process_events();
  EXPECT_EQ(ticks, 1);
}

TEST(ServicesTest, AFailureOfAnOperatorsActionGoesToTheStandardErrorBox) {
  testing::VirtualServices services;
  services.run_guarded(
      [] { throw std::runtime_error("Unable to write to /x/Universal_tablo.ini"); });
  EXPECT_EQ(services.standard_errors,
            (std::vector<std::string>{"Unable to write to /x/Universal_tablo.ini"}));
}

}  // namespace
}  // namespace tablo::controls
