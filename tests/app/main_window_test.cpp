// The main window on virtual time: start-up, the reader of unsolicited lines, the selectors, the
// value slots and the close.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "base/ini_file.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using namespace std::chrono_literals;
using tablo::testing::read_file;
using tablo::testing::write_file;

// Fixture for the main window tests. The constructor attaches the simulated tablo to COM1 and
// writes a two-value data file; it does not start the program, so each test that needs the window
// running calls rig.start_up() itself. tablo is declared before rig, so it is constructed first
// and destroyed after the rig.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    rig.ports.attach("COM1", tablo);
    // Two CRLF-ended values, which later tests expect in slot 1 ("1.23") and slot 2 ("4.56") after
    // start-up.
    write_file(rig.data_file(), "1.23\r\n4.56\r\n");
  }

  MainWindow& main() { return rig->main_window; }
  settings::SettingsDialog& dialog() { return rig->settings_dialog; }
  display::AutoControlsDialog& automatic() { return rig->auto_controls; }

  // The operator types one character at the caret.
  void type(controls::Edit& edit, char key) {
    // The key event goes first, then the edit receives its text with the key inserted at the caret
    // and the caret one place on. The window's handlers may then rewrite that text: "1.23" with
    // '4' at caret 0 is offered as "41.23", and the keystroke case below expects "41.2".
    edit.operator_key(key);
    std::string text = edit.text();
    text.insert(static_cast<std::size_t>(edit.caret()), 1, key);
    edit.operator_edit(text, edit.caret() + 1);
  }

  // Returns line n, counting from 1. std::getline drops only the '\n', so the '\r' of the CRLF
  // file stays on the line, which is why the keystroke test compares against expected + "\r".
  std::string data_line(int n) {
    std::istringstream in(read_file(rig.data_file()));
    std::string line;
    for (int i = 0; i < n; ++i)
      std::getline(in, line);
    return line;
  }

  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

// The captions of a menu's items, in order.
std::vector<std::string> captions(const std::vector<controls::MenuItem>& items) {
  // Used to compare whole menus, since the test needs only each item's caption and its order.
  std::vector<std::string> texts;
  for (const auto& item : items)
    texts.push_back(item.caption);
  return texts;
}

// Runs before start_up, so it checks the window as constructed: nothing loaded yet, the start-up
// timer armed and every dialog hidden.
TEST_F(MainWindowTest, TheWindowStartsWithItsDesignedStateMenusAndTimers) {
  MainWindow& form = main();
  EXPECT_EQ(form.caption(), "\"KESTA\" LTD. Tesmar Transport v1.11");  // after the first layout
  EXPECT_FALSE(form.write_button.enabled());
  EXPECT_EQ(form.write_button.caption(), "ჩაწერა");
  EXPECT_TRUE(form.read_button.enabled());
  EXPECT_EQ(form.read_button.caption(), "წაკითხვა");
  EXPECT_FALSE(form.clock_button.visible());
  EXPECT_EQ(form.brightness.caption(), "სიკაშკაშე");
  EXPECT_EQ(form.brightness.items(),
            (std::vector<std::string>{"მინ", "25%", "50%", "75%", "100%", "ავტო"}));
  // -1 means no item is selected; a selection only arrives from a load or a read.
  EXPECT_EQ(form.brightness.item_index(), -1);
  EXPECT_EQ(form.back_light.caption(), "განათება");
  EXPECT_EQ(form.back_light.items(), (std::vector<std::string>{"გამორთული", "ჩართული", "ავტო"}));
  EXPECT_EQ(form.back_light.item_index(), -1);
  EXPECT_EQ(form.progress_bar.max_value(), 1000);
  EXPECT_EQ(form.clock_label.caption(), " ");
  EXPECT_FALSE(form.auto_label.visible());
  for (app::MainWindow::PriceRow& row : form.price_rows)
    EXPECT_EQ(row.edit.text(), "1.0000");

  const auto& panels = form.status_bar.panels();
  ASSERT_EQ(panels.size(), 4u);
  // Panel 0 is the only left-aligned one; the loop checks the other three for centring.
  const int widths[] = {210, 67, 45, 55};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    EXPECT_EQ(panels[i].width, widths[i]);
    EXPECT_EQ(panels[i].alignment,
              i == 0 ? controls::Alignment::Left : controls::Alignment::Center);
  }

  ASSERT_EQ(captions(form.menu()), (std::vector<std::string>{"File", "Tools", "About"}));
  EXPECT_EQ(
      captions(form.menu()[0].items),
      (std::vector<std::string>{"Show data File", "Load  data File", "Save data File", "Exit"}));
  // The Tools menu contains hidden items, so only the visible ones are compared.
  std::vector<std::string> shown_tools;
  for (const auto& item : form.menu()[1].items) {
    if (item.visible)
      shown_tools.push_back(item.caption);
  }
  EXPECT_EQ(shown_tools,
            (std::vector<std::string>{"Settings", "Auto mode controls", "Test", "History"}));

  // Of the four timers, only start-up and the clock run before start-up; auto-load and the timeout
  // stay off until something enables them.
  EXPECT_EQ(form.auto_load_timer.interval(), 1000ms);
  EXPECT_FALSE(form.auto_load_timer.enabled());
  EXPECT_EQ(form.timeout_timer.interval(), 10ms);
  EXPECT_FALSE(form.timeout_timer.enabled());
  EXPECT_EQ(form.start_up_timer.interval(), 100ms);
  EXPECT_TRUE(form.start_up_timer.enabled());
  EXPECT_EQ(form.clock_timer.interval(), 1000ms);
  EXPECT_TRUE(form.clock_timer.enabled());
  for (controls::Window* dialog : std::initializer_list<controls::Window*>{
           &rig->settings_dialog, &rig->connection_error, &rig->sending_error, &rig->reading_error,
           &rig->test_dialog, &rig->tablo_type, &rig->auto_controls})
    EXPECT_FALSE(dialog->visible());
}

TEST_F(MainWindowTest, TheToolsMenuOpensItsWindowsWithoutMakingThemModal) {
  rig.start_up();
  const auto& tools = main().menu()[1].items;
  // Opening the test dialog also places it: its top edge is the main window's bottom edge (top
  // plus height), with the same left edge and width.
  tools[2].on_click();  // "Test": right under the main window, as wide as it
  const settings::TestPatternDialog& test = rig->test_dialog;
  EXPECT_TRUE(test.visible());
  EXPECT_EQ(test.top(), main().top() + main().height());
  EXPECT_EQ(test.left(), main().left());
  EXPECT_EQ(test.width(), main().width());
  tools[1].on_click();
  EXPECT_TRUE(rig->auto_controls.visible());
  tools[0].on_click();
  EXPECT_TRUE(rig->settings_dialog.visible());
  // An empty list means none of the three windows was shown modally.
  EXPECT_TRUE(rig.services.modal_windows.empty());
}

TEST_F(MainWindowTest, HistoryAsksForTheProgramFoldersHistoryWithTheProductsAsLabelled) {
  // Name_3 is present but empty and Name_4 is absent, so the request can show that an empty name
  // is kept while a missing one takes a default.
  write_file(rig.ini_file(), "[Tablo]\r\nName_1=ბენზინი\r\nName_2=DIESEL\r\nName_3=\r\n");
  rig.start_up();
  const controls::MenuItem* history = main().find_menu_item("History");
  ASSERT_NE(history, nullptr);
  history->on_click();

  ASSERT_EQ(rig.services.history_requests.size(), 1u);
  const auto& request = rig.services.history_requests[0];
  EXPECT_EQ(request.file, rig.dir.path() / "Tablo_history.sqlite");
  EXPECT_EQ(request.product_names[0], "ბენზინი");
  EXPECT_EQ(request.product_names[1], "DIESEL");
  EXPECT_EQ(request.product_names[2], "");
  EXPECT_EQ(request.product_names[3], "EURO DIESEL");  // the default name of an unset one
  // The names sent with the request are checked against the row labels, one by one.
  for (std::size_t i = 0; i < request.product_names.size(); ++i)
    EXPECT_EQ(request.product_names[i], main().price_rows[i].label.caption());
  // It opens beside the main window: nothing waits for it.
  EXPECT_TRUE(rig.services.modal_windows.empty());
}

TEST_F(MainWindowTest, StartUpWaitsForItsTimerThenLoadsOpensThePortAndEnds) {
  // show() alone does not load anything; starting_up stays true until the 100 ms start-up timer
  // fires.
  main().show();
  EXPECT_TRUE(main().starting_up);
  EXPECT_EQ(main().program_folder, rig.dir.path().string() + "/");
  // At 90 ms of virtual time the timer has not fired, so no port is opened yet.
  rig.services.run_for(90ms);
  EXPECT_TRUE(main().starting_up);
  EXPECT_TRUE(rig.ports.openings().empty());
  // 90 + 20 = 110 ms passes the 100 ms interval, so the single start-up step has run.
  rig.services.run_for(20ms);
  EXPECT_FALSE(main().starting_up);
  EXPECT_FALSE(main().start_up_timer.enabled());  // once only
  ASSERT_EQ(rig.ports.openings().size(), 1u);
  EXPECT_EQ(rig.ports.openings()[0].name, "COM1");
  EXPECT_EQ(rig.ports.openings()[0].baud, 9600u);
  EXPECT_EQ(rig.ports.openings()[0].parity, link::Parity::None);
  EXPECT_EQ(dialog().port_box.text(), "COM1");
  EXPECT_EQ(dialog().baud_box.text(), "9600");
  EXPECT_EQ(dialog().parity_box.text(), "None");
  // The data file's values, normalised to three digits, are in the edits and the fields.
  EXPECT_EQ(main().price_rows[0].edit.text(), "1.23");
  // The data file has only two lines, so slot 3 is given the zero value "000" at three digits.
  EXPECT_EQ(main().price_rows[2].edit.text(), "000");
  // value_fields is indexed by slot number, so index 2 is slot 2, while price_rows[0] is slot 1.
  EXPECT_EQ(main().value_fields[2], "4.56");
  EXPECT_EQ(main().status_bar.panel_text(0), "Loaded");
  EXPECT_TRUE(main().current_data.empty());
  // The layout is final: ten rows and the window sized around them.
  EXPECT_EQ(main().price_panel.height(), 324);
  // 324 + 154 + 26 + 70 = 574: the price panel plus fixed amounts around it.
  EXPECT_EQ(main().height(), 324 + 154 + 26 + 70);
  EXPECT_EQ(main().caption(), "\"KESTA\" LTD. Tesmar Transport v1.11");
  EXPECT_EQ(dialog().protocol_panel.height(), 0);  // the protocol panel starts closed
}

TEST_F(MainWindowTest, StartUpClearsAwayTemporaryFilesOfSavesThatWereKilled) {
  // The two stale names are a dot, a program file name and a six-character suffix. The kept names
  // differ from that form: a ".bak" suffix, no leading dot, or an unrelated file.
  const std::vector<std::string> stale = {".Tablo_data.tbl.a1B2c3", ".Universal_tablo.ini.Zz9Yy8"};
  const std::vector<std::string> kept = {".Tablo_data.tbl.bak", "Tablo_data.tbl.x1y2z3",
                                         "notes.txt"};
  for (const auto& name : stale)
    write_file(rig.dir.path() / name, "half");
  for (const auto& name : kept)
    write_file(rig.dir.path() / name, "mine");
  rig.start_up();
  for (const auto& name : stale)
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(std::filesystem::exists(rig.dir.path() / name)) << name;
}

TEST_F(MainWindowTest, TheReaderShowsTheClockAndLogsUnsolicitedLinesButNotEmptyOnes) {
  rig.start_up();
  // Three lines reach the window's reader before the run; the empty one must not appear in the
  // log.
  tablo.send_line("EVENT 3 door open", rig.services.clock().now());
  tablo.send_line("", rig.services.clock().now());
  tablo.send_line("hello", rig.services.clock().now());
  rig.services.run_for(1000ms);
  EXPECT_EQ(dialog().protocol_log.lines(),
            (std::vector<std::string>{"EVENT 3 door open", "hello"}));
  // After one second the clock timer has filled in the label as HH:MM:SS.
  EXPECT_TRUE(std::regex_match(main().clock_label.caption(), std::regex(R"(\d\d:\d\d:\d\d)")))
      << main().clock_label.caption();
}

TEST_F(MainWindowTest, AStreamWithoutLineEndsCannotHoldTheReader) {
  rig.start_up();
  // With endless_line the tablo keeps sending without a line end, so the reader never sees a
  // complete line.
  tablo.behaviour().endless_line = true;
  tablo.receive("WHO=;299;\r\n", rig.services.clock().now());
  // If the reader waited for a line end, run_for would not return; the empty log shows that no
  // partial line was logged.
  rig.services.run_for(3000ms);  // returns: every tick takes a bounded share of the stream
  EXPECT_TRUE(dialog().protocol_log.lines().empty());
}

TEST_F(MainWindowTest, ACommandShowsInTheWindowsAndHoldsTheReaderAndAutoLoadWhileItRuns) {
  rig.start_up();
  dialog().checksums_check.set_checked(true);
  dialog().protocol_log.clear();
  // The clock timer is switched off and auto-load on before the command, so the checks afterwards
  // show what the command sets them to.
  main().clock_timer.set_enabled(false);
  main().auto_load_timer.set_enabled(true);
  bool reader_ran_during = false;
  int progress_seen = 0;
  // Called while the command waits. reader_ran_during becomes true if either timer is running
  // during the command, and progress_seen keeps the highest bar position.
  rig.services.on_process_events = [&] {
    reader_ran_during =
        reader_ran_during || main().clock_timer.enabled() || main().auto_load_timer.enabled();
    progress_seen = std::max(progress_seen, main().progress_bar.position());
  };
  tablo.behaviour().delay = 100ms;  // the bar grows while the reply is awaited

  // Checksums are on here, so the reply is checked before it counts as Identified.
  EXPECT_EQ(main().run_command("WHO=").outcome, link::ReplyOutcome::Identified);
  EXPECT_FALSE(reader_ran_during);
  EXPECT_GT(progress_seen, 0);
  // The bar finishes at its maximum of 1000.
  EXPECT_EQ(main().progress_bar.position(), 1000);
  // The reply line is shown, CRLF included, in the status bars of both the settings and the auto
  // controls dialogs.
  EXPECT_EQ(dialog().status_bar.panel_text(0), "WHO=;299;\r\n");
  EXPECT_EQ(automatic().status_bar.panel_text(0), "WHO=;299;\r\n");
  EXPECT_EQ(dialog().protocol_log.lines(), (std::vector<std::string>{"Roror Eviro virtual tablo"}));
  EXPECT_TRUE(main().clock_timer.enabled());       // started again whatever it was before
  EXPECT_FALSE(main().auto_load_timer.enabled());  // only while auto-load is on

  // The dialog's switches as they are at each command.
  dialog().auto_load_check.set_checked(true);
  dialog().checksums_check.set_checked(false);
  dialog().one_way_check.set_checked(true);
  EXPECT_EQ(main().run_command("SEND=").outcome, link::ReplyOutcome::Acknowledged);
  EXPECT_EQ(dialog().status_bar.panel_text(0), "SEND=;\r\n");
  // With checksums off, the line sent has an empty field after the command instead of a checksum.
  EXPECT_EQ(tablo.received_lines().back(), "SEND=;");
  // Auto-load is now checked, so its timer starts again after the command.
  EXPECT_TRUE(main().auto_load_timer.enabled());
}

TEST_F(MainWindowTest, AutomaticSelectionsShowTheAutoControlsAndFixedOnesHideThem) {
  rig.start_up();
  // Item 5 is the last brightness item, the automatic one.
  main().brightness.set_item_index(5);  // brightness automatic
  EXPECT_TRUE(automatic().visible());
  EXPECT_EQ(automatic().brightness_mode.item_index(), 1);
  EXPECT_TRUE(automatic().brightness_mode.enabled());
  EXPECT_TRUE(automatic().brightness_group.enabled());

  // Item 2 is the last back-light item, the automatic one.
  main().back_light.set_item_index(2);  // back-light automatic too
  EXPECT_EQ(automatic().back_light_mode.item_index(), 1);
  // The auto controls stay visible while either selector is automatic; only the brightness side is
  // cleared and disabled.
  main().brightness.set_item_index(2);  // brightness fixed: the back-light still needs them
  EXPECT_EQ(automatic().brightness_mode.item_index(), -1);
  EXPECT_FALSE(automatic().brightness_group.enabled());
  EXPECT_TRUE(automatic().visible());
  // Once neither selector is automatic, the dialog hides and the back-light group is disabled too.
  main().back_light.set_item_index(1);
  EXPECT_FALSE(automatic().visible());
  EXPECT_FALSE(automatic().back_light_group.enabled());

  // While settings_loading is set, choosing automatic does not show the dialog.
  main().settings_loading = true;  // selections made by a load do nothing here
  main().brightness.set_item_index(5);
  EXPECT_FALSE(automatic().visible());
}

// One keystroke case: the digit count, the text and caret before the key, the key, and the text
// expected after normalisation.
struct KeyCase {
  int digits;
  std::string start;
  int caret;
  char key;
  std::string expected;
};

TEST_F(MainWindowTest, TypingIsNormalisedAndEveryAcceptedChangeIsSaved) {
  rig.start_up();
  // Case 1: "21.0000" has six digits, so with a digit count of 5 it becomes "21.000". Case 2: a
  // second point is refused. Case 3: "41.23" becomes "41.2" at three digits. Case 4: a letter is
  // refused and the text is unchanged.
  const KeyCase cases[] = {
      {5, "1.0000", 0, '2', "21.000"},
      {3, "123", 3, '.', "123"},
      {3, "1.23", 0, '4', "41.2"},
      {3, "1.23", 4, 'x', "1.23"},
  };
  for (const auto& c : cases) {
    dialog().digit_count.set_value(c.digits);
    main().price_rows[0].edit.set_text(c.start);
    main().price_rows[0].edit.set_caret(c.caret);
    type(main().price_rows[0].edit, c.key);
    EXPECT_EQ(main().price_rows[0].edit.text(), c.expected) << c.start << " + " << c.key;
    // Every accepted change is copied into the slot's value field and the data file; a refused key
    // leaves all three on the earlier text.
    EXPECT_EQ(main().value_fields[1], c.expected);
    EXPECT_EQ(data_line(1), c.expected + "\r");
    // last_key records the key whether or not it was accepted.
    EXPECT_EQ(main().last_key, c.key);
  }
}

TEST_F(MainWindowTest, WithAutoLoadOnAKeystrokeDoesNotRewriteTheFile) {
  rig.start_up();
  const std::string before = read_file(rig.data_file());
  // With auto-load checked, the keystroke updates the value field but the data file is not
  // written.
  dialog().auto_load_check.set_checked(true);
  main().price_rows[1].edit.set_caret(0);
  type(main().price_rows[1].edit, '9');
  // "4.56" with '9' at caret 0 gives "94.56", which is cut to "94.5" at three digits.
  EXPECT_EQ(main().value_fields[2], "94.5");
  EXPECT_EQ(read_file(rig.data_file()), before);
}

TEST_F(MainWindowTest, AClickPutsTheCaretAtTheStartOnlyOfAValueBeginningWithZero) {
  rig.start_up();
  main().price_rows[2].edit.set_text("0.12");
  main().price_rows[2].edit.set_caret(3);
  // "0.12" starts with '0', so the click moves the caret from 3 to 0.
  main().price_rows[2].edit.operator_click();
  EXPECT_EQ(main().price_rows[2].edit.caret(), 0);
  main().price_rows[0].edit.set_caret(3);
  // Slot 1 holds "1.23", which does not start with '0', so the caret stays at 3.
  main().price_rows[0].edit.operator_click();
  EXPECT_EQ(main().price_rows[0].edit.caret(), 3);
}

TEST_F(MainWindowTest, EachCheckBoxEnablesItsOwnRow) {
  rig.start_up();
  // Index 4 is slot 5; unchecking it disables that row's edit and label and nothing else.
  main().price_rows[4].check.set_checked(false);
  EXPECT_FALSE(main().price_rows[4].edit.enabled());
  EXPECT_FALSE(main().price_rows[4].label.enabled());
  EXPECT_TRUE(main().price_rows[5].edit.enabled());
  main().price_rows[5].check.set_checked(false);
  EXPECT_FALSE(main().price_rows[5].edit.enabled());
  EXPECT_FALSE(main().price_rows[5].label.enabled());
  EXPECT_TRUE(main().price_rows[3].edit.enabled());
  EXPECT_TRUE(main().price_rows[6].edit.enabled());
  EXPECT_FALSE(main().price_rows[8].edit.enabled());  // rows 9 and 10 start unchecked
}

TEST_F(MainWindowTest, ClosingSavesEverySection) {
  rig.start_up();
  // An unsaved controller time set directly on the window, so the saved file shows it comes from
  // the window's state.
  main().morning_time = "07:05:00";
  main().close();
  EXPECT_TRUE(main().closing);
  EXPECT_FALSE(main().visible());
  const base::IniFile saved(rig.ini_file());
  EXPECT_EQ(saved.read_string("Settings", "Port_Number", ""), "COM1");
  // No configuration file was written before start-up, so Name_1 holds the default name.
  EXPECT_EQ(saved.read_string("Tablo", "Name_1", ""), "PREMIUM");
  EXPECT_EQ(saved.read_string("Controller", "Morning_Time", ""), "07:05:00");
  // The default passed in is 99, so the -1 read back shows that "nothing selected" was written
  // out.
  EXPECT_EQ(saved.read_integer("Controller", "Brightness_Mode", 99), -1);
}

TEST_F(MainWindowTest, AConfigurationThatCannotBeWrittenIsReportedButTheProgramStillCloses) {
  rig.start_up();
  {
    // The size limit holds only for this block, so the 10-byte cap covers the writes made during
    // close.
    tablo::testing::FileSizeLimit full_disk(10);
    main().close();
  }
  EXPECT_FALSE(main().visible());
  // Both sections are tried; the operator is told once.
  EXPECT_EQ(rig.services.standard_errors,
            (std::vector<std::string>{"Unable to write to " + rig.ini_file().string()}));
}

TEST_F(MainWindowTest, AMissingDataFileOpensTheSettingsDialogWhichCreatesTheDefaultFile) {
  // With the data file missing, start-up shows Settings modally, and the data file afterwards
  // holds ten zero lines.
  std::filesystem::remove(rig.data_file());
  rig.start_up();
  EXPECT_EQ(rig.services.modal_windows, (std::vector<std::string>{"Settings"}));
  std::string ten_zero_lines;
  for (int i = 0; i < 10; ++i)
    ten_zero_lines += "0.000\r\n";
  EXPECT_EQ(read_file(rig.data_file()), ten_zero_lines);
}

}  // namespace
}  // namespace tablo::app
