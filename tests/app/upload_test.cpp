// Writing the ten values: the payload, the report by outcome and what the window looks like after.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "link/line_protocol.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using namespace std::chrono_literals;
using tablo::testing::read_file;
using tablo::testing::write_file;

// Each test builds a fresh simulated tablo and program rig, so no behaviour, port or status
// carries over between tests; within one test it does, which the loops below rely on.
class UploadTest : public ::testing::Test {
 protected:
  // The same simulated tablo sits behind COM1 and COM3. The verified-upload test sees discovery
  // report COM3, and unplugging only COM3 leaves no transport device. The data file is emptied
  // before start_up so every test starts from the same file.
  UploadTest() {
    rig.ports.attach("COM1", tablo);
    rig.ports.attach("COM3", tablo);
    write_file(rig.data_file(), "");
    rig.start_up();
  }

  MainWindow& main() { return rig->main_window; }

  // Values into the edits and the slots' check boxes, as the operator would set them.
  void set_slots(const std::vector<std::string>& values, int checked_slots) {
    // Slots run from 1 to 10 while price_rows is indexed from 0. Rows up to checked_slots are
    // checked and the rest unchecked. Only rows that have a value get new text, so rows past
    // values.size() keep what an earlier call left: with {"1.23","4.56"} and 2, rows 3 to 10 are
    // unchecked and untouched.
    for (int slot = 1; slot <= 10; ++slot) {
      main().price_rows[slot - 1].check.set_checked(slot <= checked_slots);
      if (static_cast<std::size_t>(slot) <= values.size())
        main().price_rows[slot - 1].edit.set_text(values[slot - 1]);
    }
  }

  // The tablo stops answering anything but the identification once the upload is under way.
  void after_discovery(std::function<void()> change) {
    // The hook runs whenever the program processes events. The mutable done flag makes the change
    // run once, at the first pass where panel 0 reads "Sending", so the WHO= discovery exchange
    // before it gets the device's default behaviour. Each call replaces any hook installed
    // earlier.
    rig.services.on_process_events = [this, change, done = false]() mutable {
      if (!done && main().status_bar.panel_text(0) == "Sending") {
        change();
        done = true;
      }
    };
  }

  // Collects every SEND= line the tablo has received since the fixture started, oldest first, so
  // back() is the latest upload.
  std::vector<std::string> send_lines() const {
    std::vector<std::string> lines;
    for (const auto& line : tablo.received_lines()) {
      if (line.starts_with("SEND="))
        lines.push_back(line);
    }
    return lines;
  }

  // Declared before rig, so it is constructed before the rig and destroyed after it; the
  // constructor hands this device to the rig's ports.
  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

// One upload: the digit count set in the settings dialog, the operator's values, how many leading
// slots are checked, and the SEND= text expected before its checksum.
struct PayloadCase {
  int digits;
  std::vector<std::string> values;
  int checked_slots;
  std::string payload;
};

TEST_F(UploadTest, ThePayloadPadsEveryValueToFivePlacesAndSendsZerosForUncheckedSlots) {
  // The cases run one after another on the same window, so rows beyond a case's values keep text
  // from an earlier case; being unchecked, they still go out as 00000. Values are padded with
  // zeros to five digit places: "1.23" becomes "1.2300" and "7" becomes "70000", while "12345" and
  // "1.2345" already have five.
  const PayloadCase cases[] = {
      {3,
       {"1.23", "4.56", "7.89", "0.12", "3.45", "6.78"},
       6,
       "SEND=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,"},
      {5,
       {"12345", "1.2345"},
       2,
       "SEND=12345,1.2345,00000,00000,00000,00000,00000,00000,00000,00000,"},
      {1, {"7"}, 1, "SEND=70000,00000,00000,00000,00000,00000,00000,00000,00000,00000,"},
      {3, {}, 0, "SEND=00000,00000,00000,00000,00000,00000,00000,00000,00000,00000,"},
  };
  for (const auto& c : cases) {
    rig->settings_dialog.digit_count.set_value(c.digits);
    set_slots(c.values, c.checked_slots);
    main().write_prices();
    ASSERT_FALSE(send_lines().empty());
    const std::string sent = send_lines().back();
    // The full line is the payload, then ';', then the decimal text_checksum of the payload, then
    // ';'.
    EXPECT_EQ(sent, c.payload + ";" + std::to_string(link::text_checksum(c.payload)) + ";");
    // expected_text is the payload without its five-character "SEND=" prefix and without commas;
    // for the first case it begins "1.23004.5600".
    std::string expected = c.payload.substr(5);
    std::erase(expected, ',');
    EXPECT_EQ(main().expected_text, expected);
    EXPECT_EQ(main().status_bar.panel_text(0), "Sent OK");
  }
  // The operator's value of an unchecked slot is kept for the data file.
  EXPECT_EQ(main().value_fields[10], main().price_rows[9].edit.text());
}

TEST_F(UploadTest, AVerifiedUploadSendsTheSettingsReadsBackAndOffersWritingAgain) {
  main().write_button.click();  // disabled until a read succeeds: nothing happens
  EXPECT_TRUE(send_lines().empty());
  main().read_button.click();
  ASSERT_TRUE(main().write_button.enabled());
  bool disabled_while_sending = false;
  // The flag is overwritten on every event pass while the status reads "Sending", so it ends up
  // reporting the last such pass, in which both buttons must be disabled.
  rig.services.on_process_events = [&] {
    if (main().status_bar.panel_text(0) == "Sending")
      disabled_while_sending = !main().write_button.enabled() && !main().read_button.enabled();
  };
  // Counting from here keeps the earlier read's traffic out of the comparison.
  const std::size_t before = tablo.received_lines().size();
  main().write_button.click();

  std::vector<std::string> names;
  for (std::size_t i = before; i < tablo.received_lines().size(); ++i)
    names.push_back(tablo.received_lines()[i].substr(0, 5));
  // Discovery comes first, then the values, the settings and the verifying read-back.
  EXPECT_EQ(names, (std::vector<std::string>{"WHO=;", "SEND=", "SETS=", "READ="}));
  EXPECT_TRUE(disabled_while_sending);
  EXPECT_EQ(main().status_bar.panel_text(0), "Sent OK");
  EXPECT_EQ(main().progress_bar.position(), 1000);
  EXPECT_EQ(main().read_back_text, main().expected_text);
  // The verifying read succeeded, so writing is offered again.
  EXPECT_TRUE(main().write_button.enabled());
  // After a verified write, the clock button stays disabled while read, brightness and back-light
  // are enabled again. The timeout timer is also stopped and the verify flag cleared.
  EXPECT_FALSE(main().clock_button.enabled());
  EXPECT_TRUE(main().read_button.enabled());
  EXPECT_TRUE(main().brightness.enabled());
  EXPECT_TRUE(main().back_light.enabled());
  EXPECT_FALSE(main().timeout_timer.enabled());
  EXPECT_FALSE(main().verify_after_send);
  EXPECT_EQ(rig.services.beeps, 0);
  EXPECT_TRUE(rig.services.modal_windows.empty());
  EXPECT_EQ(main().status_bar.panel_text(1), "COM3");  // where discovery found the tablo
}

// One outcome of the write cycle and what the operator must see. answers maps a command prefix to
// the tablo's reply, and keeps_values makes the tablo keep its old values. commands lists the
// command prefixes sent after discovery.
struct UploadReport {
  const char* name;
  std::map<std::string, std::string, std::less<>> answers;  // per command; empty: none
  bool keeps_values;
  bool corrupt_checksum;
  std::vector<std::string> commands;  // after discovery
  std::string status;
  int beeps;
  // 8 selects rig->connection_error and 9 selects rig->sending_error, as mapped in the loop below.
  int notice;  // 8, 9 or 0 for none
  bool writing_offered;
};

TEST_F(UploadTest, EveryOutcomeOfTheWriteCycleIsReportedAsTheOperatorNeedsIt) {
  // A complete cycle after discovery sends the values, then the settings, then the read-back.
  const std::vector<std::string> whole = {"SEND=", "SETS=", "READ="};
  // Too few fields, with a checksum that holds.
  const std::string malformed =
      "READ=1,2,;" + std::to_string(link::text_checksum("READ=1,2,")) + ";";
  // Silence or a broken checksum ends as "Connection error" with notice 8. A refusal, a stale
  // answer, a malformed read-back or a mismatch ends as "Data error" with notice 9. The cycle
  // stops at the failing command, so commands ends there. Writing is offered again only in the two
  // cases where a well-formed read-back arrived, matching or not. "settings refused" alone expects
  // two beeps.
  const UploadReport cases[] = {
      {"all acknowledged and equal", {}, false, false, whole, "Sent OK", 0, 0, true},
      {"values not taken", {}, true, false, whole, "Data error", 1, 9, true},
      {"read-back malformed",
       {{"READ=", malformed}},
       false,
       false,
       whole,
       "Data error",
       1,
       9,
       false},
      {"read-back checksum wrong", {}, false, true, whole, "Connection error", 1, 8, false},
      {"read-back silent", {{"READ=", ""}}, false, false, whole, "Connection error", 1, 8, false},
      {"settings silent",
       {{"SETS=", ""}},
       false,
       false,
       {"SEND=", "SETS="},
       "Connection error",
       1,
       8,
       false},
      {"settings refused",
       {{"SETS=", "ERROR"}},
       false,
       false,
       {"SEND=", "SETS="},
       "Data error",
       2,
       9,
       false},
      {"values refused", {{"SEND=", "ERROR"}}, false, false, {"SEND="}, "Data error", 1, 9, false},
      {"values silent", {{"SEND=", ""}}, false, false, {"SEND="}, "Connection error", 1, 8, false},
      {"values answered by a stale line",
       {{"SEND=", "Roror Eviro"}},
       false,
       false,
       {"SEND="},
       "Data error",
       1,
       9,
       false},
      {"settings answered by a stale line",
       {{"SETS=", "READ=1,"}},
       false,
       false,
       {"SEND=", "SETS="},
       "Data error",
       1,
       9,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything a case changes is reset first, including the write button. It is disabled so that
    // writing_offered shows only what this run enabled.
    tablo.behaviour() = sim::Behaviour{};
    tablo.values().fill("0.000");
    set_slots({"1.23", "4.56"}, 2);
    rig.services.beeps = 0;
    rig.services.modal_windows.clear();
    main().write_button.set_enabled(false);
    const controls::Window* shown = nullptr;
    // Keeps the last modal window the program opens during this case.
    rig.services.on_modal = [&](controls::Window& window) { shown = &window; };
    // c is captured by reference; the hook fires inside write_prices, while c is still alive.
    after_discovery([this, &c] {
      tablo.behaviour().answers_to = c.answers;
      tablo.behaviour().keep_values = c.keeps_values;
      tablo.behaviour().corrupt_checksum = c.corrupt_checksum;
    });
    const std::size_t before = tablo.received_lines().size();
    // Every text the status bar held on the way, as the status echo writes them out.
    std::vector<std::string> shown_status;
    // Records panel 0 on every status change, dropping repeats, so a "Sent OK" that is shown and
    // then replaced is still caught.
    const int observer = main().status_bar.add_observer([&] {
      const std::string text = main().status_bar.panel_text(0);
      if (shown_status.empty() || shown_status.back() != text)
        shown_status.push_back(text);
    });

    main().write_prices();

    // The observer captures shown_status by reference, so it has to go before that vector leaves
    // scope at the end of the iteration.
    main().status_bar.remove_observer(observer);
    // A write that the tablo did not confirm never says "Sent OK", not even for a moment.
    EXPECT_EQ(std::count(shown_status.begin(), shown_status.end(), "Sent OK"),
              c.status == std::string("Sent OK") ? 1 : 0);
    std::vector<std::string> commands;
    // Discovery lines are skipped so the rest can be compared with c.commands.
    for (std::size_t i = before; i < tablo.received_lines().size(); ++i) {
      if (!tablo.received_lines()[i].starts_with("WHO="))
        commands.push_back(tablo.received_lines()[i].substr(0, 5));
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(main().status_bar.panel_text(0), c.status);
    EXPECT_EQ(rig.services.beeps, c.beeps);
    // Maps notice 8 and 9 to their windows; 0 leaves nullptr, meaning no modal at all.
    const controls::Window* notice = nullptr;
    if (c.notice == 8)
      notice = &rig->connection_error;
    if (c.notice == 9)
      notice = &rig->sending_error;
    EXPECT_EQ(shown, notice);
    EXPECT_EQ(rig.services.modal_windows.size(), notice != nullptr ? 1u : 0u);
    EXPECT_EQ(main().write_button.enabled(), c.writing_offered);
    EXPECT_TRUE(main().read_button.enabled());
    EXPECT_FALSE(main().verify_after_send);
    // The operator's values stay in the edits whatever the tablo holds.
    EXPECT_EQ(main().price_rows[0].edit.text(), "1.23");
    // value_fields is indexed by slot number from 1, so [2] holds the second slot's "4.56".
    EXPECT_EQ(main().value_fields[2], "4.56");
  }
}

TEST_F(UploadTest, ATabloHoldingOneDigitOtherThanSentIsADataError) {
  set_slots({"2.59", "4.56"}, 2);
  // Everything is acknowledged, but by the time it is read back the tablo holds 2.58 in the first
  // slot: the read-back is exactly as long as what was sent and differs in one digit only.
  rig.services.on_process_events = [this] {
    // The value test makes the change happen once: afterwards the first slot reads "2.5800" and
    // the condition fails.
    if (main().status_bar.panel_text(0) == "Reading" && tablo.values()[0] == "2.5900")
      tablo.values()[0] = "2.5800";
  };
  const controls::Window* shown = nullptr;
  rig.services.on_modal = [&](controls::Window& window) { shown = &window; };
  bool said_sent_ok = false;
  // Latches true if "Sent OK" appears at any status change during the write.
  const int observer = main().status_bar.add_observer(
      [&] { said_sent_ok = said_sent_ok || main().status_bar.panel_text(0) == "Sent OK"; });

  main().write_prices();

  main().status_bar.remove_observer(observer);
  // Each slot takes six characters in expected_text, so replacing characters 0 to 5 swaps "2.5900"
  // for "2.5800" and keeps the length.
  ASSERT_TRUE(main().expected_text.starts_with("2.59004.5600"));
  std::string held = main().expected_text;
  held.replace(0, 6, "2.5800");
  ASSERT_EQ(main().read_back_text, held);
  EXPECT_EQ(main().status_bar.panel_text(0), "Data error");
  EXPECT_FALSE(said_sent_ok);
  EXPECT_EQ(rig.services.beeps, 1);
  EXPECT_EQ(shown, &rig->sending_error);
  EXPECT_EQ(main().price_rows[0].edit.text(), "2.59");
}

TEST_F(UploadTest, AnUncheckedSlotKeepsTheOperatorsValueWhenTheUploadFails) {
  set_slots({"1.23", "4.56", "7.89"}, 2);
  // After discovery the tablo answers nothing, so the write ends in a connection error.
  after_discovery([this] { tablo.behaviour().silent = true; });
  main().write_prices();
  ASSERT_EQ(main().status_bar.panel_text(0), "Connection error");
  // The third slot is unchecked, so it goes out as 00000 even though its row holds "7.89".
  ASSERT_TRUE(send_lines().back().starts_with("SEND=1.2300,4.5600,00000,"));
  // The next keystroke saves every slot: the unchecked row's price must still be there.
  main().price_rows[0].edit.set_text("1.24");
  // The data file holds one value per CRLF-ended line, and the third is still the operator's
  // "7.89".
  EXPECT_TRUE(read_file(rig.data_file()).starts_with("1.24\r\n4.56\r\n7.89\r\n"));
}

TEST_F(UploadTest, TestPatternsGoToTheTabloButNotIntoTheDataFile) {
  // All ten rows are checked, but only the first two get new text.
  set_slots({"1.23", "4.56"}, 10);
  rig->test_dialog.show();
  // A snapshot taken after the dialog opened; every later read of the file must equal it.
  const std::string saved = read_file(rig.data_file());
  ASSERT_TRUE(saved.starts_with("1.23\r\n4.56\r\n"));
  rig->test_dialog.pattern.set_item_index(12);  // "888.88"
  EXPECT_EQ(main().price_rows[0].edit.text(), "888.");
  // "SEND=888.00," is exactly twelve characters: the prefix and the first field with its comma.
  EXPECT_EQ(send_lines().back().substr(0, 12), "SEND=888.00,");
  EXPECT_EQ(read_file(rig.data_file()), saved);
  rig->test_dialog.pattern.set_item_index(17);  // a different pattern per slot
  EXPECT_EQ(main().price_rows[9].edit.text(), "9.99");
  EXPECT_EQ(read_file(rig.data_file()), saved);
  // Not even the operator's typing puts a pattern into the file while the dialog is open.
  main().price_rows[0].edit.set_text("2.34");
  EXPECT_EQ(read_file(rig.data_file()), saved);
}

TEST_F(UploadTest, NothingStartsASecondExchangeWhileOneRuns) {
  bool checked = false;
  // On the first event pass while sending, this checks that the controls are disabled, then forces
  // them on and drives them anyway. Any second exchange would add lines to the list checked below.
  rig.services.on_process_events = [&] {
    if (checked || main().status_bar.panel_text(0) != "Sending")
      return;
    checked = true;
    EXPECT_FALSE(rig->test_dialog.pattern.enabled());
    EXPECT_FALSE(main().find_menu_item("Load  data File")->enabled);
    // Whatever reaches them anyway is refused.
    rig->test_dialog.pattern.set_item_index(3);
    main().read_button.set_enabled(true);
    main().read_button.click();
    main().write_button.set_enabled(true);
    main().write_button.click();
    main().find_menu_item("Load  data File")->on_click();
  };
  rig->settings_dialog.send_if_changed_check.set_checked(
      true);  // a load that finds a change would upload
  main().link_settings.send_if_changed = true;
  // This file gives a load something to load; with send_if_changed on, a load let through could
  // produce a second upload.
  write_file(rig.data_file(), "5.55\r\n");
  const std::size_t before = tablo.received_lines().size();
  main().write_prices();
  ASSERT_TRUE(checked);
  std::vector<std::string> commands;
  for (std::size_t i = before; i < tablo.received_lines().size(); ++i)
    commands.push_back(tablo.received_lines()[i].substr(0, 5));
  // Exactly one exchange reached the tablo.
  EXPECT_EQ(commands, (std::vector<std::string>{"WHO=;", "SEND=", "SETS=", "READ="}));
  EXPECT_TRUE(rig->test_dialog.pattern.enabled());
  EXPECT_TRUE(main().find_menu_item("Load  data File")->enabled);
  // Once the write ends, the controls are enabled again and no exchange is marked as running.
  EXPECT_FALSE(main().exchange_running());
}

TEST_F(UploadTest, AnErrorAnswerIsADataError) {
  // Every reply after discovery is "ERROR".
  after_discovery([this] { tablo.behaviour().fixed_answer = "ERROR"; });
  std::string shown;
  rig.services.on_modal = [&](controls::Window& window) {
    shown = window.caption();
    // The cast gives both sides the same pointer type; the notice must be the sending-error
    // window.
    EXPECT_EQ(&window, static_cast<controls::Window*>(&rig->sending_error));
  };
  main().write_prices();
  EXPECT_EQ(main().status_bar.panel_text(0), "Data error");
  EXPECT_EQ(rig.services.beeps, 1);
  EXPECT_EQ(shown, "Error");
}

TEST_F(UploadTest, WithoutATabloNothingIsSentAndTheOperatorIsTold) {
  // With COM3 unplugged, discovery finds no tablo, so the write stops before any SEND= line.
  rig.ports.unplug("COM3");
  main().write_prices();
  EXPECT_EQ(main().status_bar.panel_text(0), "No transport device");
  EXPECT_EQ(rig.services.beeps, 1);
  EXPECT_EQ(rig.services.error_boxes, (std::vector<std::string>{"Please check transport device"}));
  EXPECT_TRUE(send_lines().empty());
  EXPECT_TRUE(main().read_button.enabled());
}

TEST_F(UploadTest, TheDataFileIsSavedBeforeSendingUnlessTheFileIsTheSourceOrATestRuns) {
  set_slots({"9.87"}, 1);
  // The stale line shows whether write_prices rewrote the file.
  write_file(rig.data_file(), "stale\r\n");
  main().write_prices();
  EXPECT_TRUE(read_file(rig.data_file()).starts_with("9.87\r\n"));

  // The first pass turns send_if_changed on, so the file is the source; the second turns test_mode
  // on. Either way the file must stay exactly as written.
  for (bool file_is_source : {true, false}) {
    write_file(rig.data_file(), "stale\r\n");
    rig->settings_dialog.send_if_changed_check.set_checked(file_is_source);
    main().test_mode = !file_is_source;
    main().write_prices();
    EXPECT_EQ(read_file(rig.data_file()), "stale\r\n");
  }
}

}  // namespace
}  // namespace tablo::app
