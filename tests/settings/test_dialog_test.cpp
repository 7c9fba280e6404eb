// The test patterns: a pattern goes to the tablo, never into the data file, and however the dialog
// closes the operator's prices come back into the edits.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::settings {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

// Ten prices, each followed by CR LF. These are the exact bytes the data file must still hold
// after any pattern has been shown.
constexpr const char* kPrices =
    "1.11\r\n2.22\r\n3.33\r\n4.44\r\n5.55\r\n6.66\r\n7.77\r\n8.88\r\n9.99\r\n1.23\r\n";
constexpr const char* kPatternShown = "Tablo shows test pattern until next write";

class TestDialogTest : public ::testing::Test {
 protected:
  TestDialogTest() {
    rig.ports.attach("COM3", tablo);
    write_file(rig.data_file(), kPrices);
    rig.start_up();
  }

  app::MainWindow& main() { return rig->main_window; }
  TestPatternDialog& test() { return rig->test_dialog; }

  // Returns the edit texts of the price rows in row order, for comparison with the operator's
  // prices.
  std::vector<std::string> edits() {
    std::vector<std::string> texts;
    for (app::MainWindow::PriceRow& row : main().price_rows)
      texts.push_back(row.edit.text());
    return texts;
  }

  // Counts the "SEND=" lines the tablo has received, so a test can tell whether a pattern or the
  // prices were uploaded.
  long uploads() const {
    return std::count_if(tablo.received_lines().begin(), tablo.received_lines().end(),
                         [](const std::string& line) { return line.starts_with("SEND="); });
  }

  // The operator types one character at the caret.
  static void type(controls::Edit& edit, char key) {
    // The key is reported first, and then the new text is set with the caret one place further on.
    // This mimics what a real keystroke delivers to the program.
    edit.operator_key(key);
    std::string text = edit.text();
    text.insert(static_cast<std::size_t>(edit.caret()), 1, key);
    edit.operator_edit(text, edit.caret() + 1);
  }

  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

TEST_F(TestDialogTest, AfterAPatternAndTheCloseOneKeystrokeSavesTheRealPrices) {
  const std::vector<std::string> prices = {"1.11", "2.22", "3.33", "4.44", "5.55",
                                           "6.66", "7.77", "8.88", "9.99", "1.23"};
  struct Way {
    const char* name;
    std::function<void(TestPatternDialog&)> close;
  };
  const Way ways[] = {
      {"the Close button", [](TestPatternDialog& dialog) { dialog.close_button.click(); }},
      {"the window's close box", [](TestPatternDialog& dialog) { dialog.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // The data file is rewritten and reloaded on each pass, so both ways of closing start from the
    // same prices.
    write_file(rig.data_file(), kPrices);
    main().load_data_file();
    test().show();
    const long before = uploads();
    // Selecting a pattern uploads it once and shows it in the edits. Row 3 then shows 8.88 instead
    // of 4.44.
    test().pattern.set_item_index(8);  // "8.8888"
    ASSERT_EQ(main().price_rows[3].edit.text(), "8.88");
    const long sent = uploads();
    EXPECT_EQ(sent, before + 1);

    way.close(test());
    EXPECT_FALSE(test().visible());
    EXPECT_FALSE(main().test_mode);
    EXPECT_EQ(edits(), prices);
    EXPECT_EQ(main().status_bar.panel_text(0), kPatternShown);
    EXPECT_EQ(uploads(), sent);  // the prices go back unsent
    // The pattern never reaches the file: the bytes are still exactly kPrices.
    EXPECT_EQ(read_file(rig.data_file()), kPrices);

    // A keystroke after the close saves the file again. This proves saving is back on and that the
    // restored prices, not the pattern, are what get written.
    main().price_rows[3].edit.set_caret(3);
    type(main().price_rows[3].edit, '5');  // 4.44 -> 4.45
    EXPECT_EQ(read_file(rig.data_file()),
              "1.11\r\n2.22\r\n3.33\r\n4.45\r\n5.55\r\n6.66\r\n7.77\r\n8.88\r\n9.99\r\n1.23\r\n");
  }
}

TEST_F(TestDialogTest, NothingWritesTheDataFileWhileTheDialogIsOpen) {
  tablo.values() = {"1.11", "2.22", "3.33", "4.44", "5.55", "6.66", "7.77", "8.88", "9.99", "1.23"};
  main().read_button.click();  // writing is offered after a read
  ASSERT_EQ(read_file(rig.data_file()), kPrices);
  test().show();
  test().pattern.set_item_index(17);  // a different pattern per slot
  ASSERT_EQ(main().price_rows[9].edit.text(), "9.99");

  // Typed in test mode, this change must not reach the file.
  main().price_rows[0].edit.set_caret(0);
  type(main().price_rows[0].edit, '7');
  main().read_button.click();  // the tablo holds the pattern, and a read shows it
  EXPECT_EQ(main().status_bar.panel_text(0), "Reading Ok");
  main().write_button.click();
  EXPECT_EQ(main().status_bar.panel_text(0), "Sent OK");
  // In test mode the menu's save is refused, and the status says so.
  main().find_menu_item("Save data File")->on_click();
  EXPECT_EQ(main().status_bar.panel_text(0), "Test mode: Tablo_data.tbl keeps the saved prices");
  EXPECT_EQ(read_file(rig.data_file()), kPrices);

  test().close_button.click();
  // Closing brings back the prices from before the pattern. This discards both the typed 7 and
  // what the read showed.
  EXPECT_EQ(main().price_rows[0].edit.text(), "1.11");
  EXPECT_EQ(main().price_rows[1].edit.text(), "2.22");
  EXPECT_EQ(main().value_fields[2], "2.22");
  EXPECT_EQ(read_file(rig.data_file()), kPrices);
}

// No pattern was chosen, so the status stays at the start-up "Loaded", test mode was never
// entered, and nothing was uploaded.
TEST_F(TestDialogTest, ClosedWithoutAPatternTheDialogLeavesTheStatusAlone) {
  test().show();
  test().close_button.click();
  EXPECT_EQ(main().status_bar.panel_text(0), "Loaded");
  EXPECT_FALSE(main().test_mode);
  EXPECT_EQ(uploads(), 0);
}

TEST_F(TestDialogTest, ClosedWhileThePatternIsSentThePricesComeBackWhenTheUploadEnds) {
  struct Case {
    const char* name;
    bool opened_again;  // the operator opens the dialog again before the upload ends
  };
  for (const Case c : {Case{"closed", false}, Case{"closed and opened again", true}}) {
    SCOPED_TRACE(c.name);
    test().show();
    bool closed = false;
    // The hook runs whenever the program pumps events. It closes the dialog once, at the first
    // pump that finds the status "Sending", which is during the upload. The closed flag stops it
    // from acting again.
    rig.services.on_process_events = [&] {
      if (closed || main().status_bar.panel_text(0) != "Sending")
        return;
      closed = true;
      test().close();
      if (c.opened_again)
        test().show();
    };
    // Two different patterns are used, so the check on expected_text tells which one was sent
    // (4.4400 or 5.5500).
    test().pattern.set_item_index(c.opened_again ? 5 : 4);
    // The hook captures this pass's locals by reference, so it is cleared before they go out of
    // scope.
    rig.services.on_process_events = nullptr;
    ASSERT_TRUE(closed);
    // The upload compared what it sent, the pattern, with what the tablo holds.
    EXPECT_EQ(main().expected_text.substr(0, 6), c.opened_again ? "5.5500" : "4.4400");
    EXPECT_EQ(main().read_back_text, main().expected_text);
    // When the dialog was opened again, test mode survives the upload's end, and the edits keep
    // showing the pattern until the second close.
    if (c.opened_again) {
      EXPECT_TRUE(main().test_mode);
      EXPECT_EQ(main().price_rows[0].edit.text(), "5.55");
      test().close_button.click();
    }
    EXPECT_FALSE(main().test_mode);
    EXPECT_EQ(main().price_rows[0].edit.text(), "1.11");
    EXPECT_EQ(main().price_rows[9].edit.text(), "1.23");
    EXPECT_EQ(main().status_bar.panel_text(0), kPatternShown);
    EXPECT_EQ(read_file(rig.data_file()), kPrices);
  }
}

}  // namespace
}  // namespace tablo::settings
