// Reading the tablo: what a good reply puts into the windows, and how every failure falls back.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "base/ini_file.h"
#include "link/line_protocol.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

// Ten slot values, one per CRLF line, used as what a failed read falls back to.
constexpr const char* kDataFile =
    "1.11\r\n2.22\r\n3.33\r\n4.44\r\n5.55\r\n6.66\r\n7.77\r\n8.88\r\n9.99\r\n0.12\r\n";

// The tablo's memory as fields 1 to 32 of its reply.
std::vector<std::string> tablo_fields() {
  // Thirty-two fields: 1 to 10 are slot values, 11 to 13 spare fields, and 14 to 32 the nineteen
  // controller fields.
  return {"1.2300", "4.5600", "7.8900", "0.1200", "3.4500", "6.7800", "1.0000", "2.0000",
          "3.0000", "4.0000", "0",      "0",      "0",      "2",      "2",      "1",
          "1439",   "1200",   "250",    "5",      "4",      "1",      "480",    "1200",
          "0",      "10",     "1",      "1",      "7",      "1",      "1",      "1"};
}

// Each field is followed by a comma. The checksum is taken over the body from "READ=" to the last
// comma and is placed between the two semicolons.
std::string reply_of(const std::vector<std::string>& fields) {
  std::string body = "READ=";
  for (const auto& field : fields)
    body += field + ",";
  return body + ";" + std::to_string(link::text_checksum(body)) + ";";
}

class ReadBackTest : public ::testing::Test {
 protected:
  // The tablo is reachable on both COM1 and COM3. start_up runs before load_tablo, so the tablo's
  // memory is filled after the program has started.
  ReadBackTest() {
    rig.ports.attach("COM1", tablo);
    rig.ports.attach("COM3", tablo);
    write_file(rig.data_file(), kDataFile);
    rig.start_up();
    load_tablo(tablo_fields());
  }

  MainWindow& main() { return rig->main_window; }
  settings::SettingsDialog& dialog() { return rig->settings_dialog; }
  display::AutoControlsDialog& automatic() { return rig->auto_controls; }

  // Uses the layout of tablo_fields(): indices 0 to 9, 10 to 12 and 13 to 31. fields must hold at
  // least 32 entries.
  void load_tablo(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < 10; ++i)
      tablo.values()[i] = fields[i];
    for (std::size_t i = 0; i < 3; ++i)
      tablo.spare_fields()[i] = fields[10 + i];
    for (std::size_t i = 0; i < 19; ++i)
      tablo.controller()[i] = fields[13 + i];
  }

  std::vector<std::string> edit_texts() {
    std::vector<std::string> texts;
    for (const app::MainWindow::PriceRow& row : main().price_rows)
      texts.push_back(row.edit.text());
    return texts;
  }

  // Unlike the main window fixture's helper, this one strips the '\r', so lines compare as bare
  // values.
  std::string data_line(int n) {
    std::istringstream in(read_file(rig.data_file()));
    std::string line;
    for (int i = 0; i < n; ++i)
      std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    return line;
  }

  // After every read the operator can read again and choose the selectors.
  void expect_controls_given_back() {
    EXPECT_TRUE(main().read_button.enabled());
    EXPECT_TRUE(main().brightness.enabled());
    EXPECT_TRUE(main().back_light.enabled());
    EXPECT_FALSE(main().clock_button.enabled());
    EXPECT_FALSE(main().reading_back);
    EXPECT_FALSE(main().exchange_running());
  }

  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

TEST_F(ReadBackTest, AGoodReplyShowsTheTabloInTheWindowsAndOffersWriting) {
  // Checks slots 1, 3, 5 and 7; slot 9 is excluded by slot < 9.
  for (int slot = 1; slot <= 10; ++slot)
    main().price_rows[slot - 1].check.set_checked(slot % 2 == 1 && slot < 9);
  ASSERT_FALSE(main().write_button.enabled());
  main().read_button.click();

  // The read request carries an empty body and its own checksum.
  EXPECT_EQ(tablo.received_lines().back(), "READ=;345;");
  EXPECT_EQ(main().status_bar.panel_text(0), "Reading Ok");
  EXPECT_EQ(main().progress_bar.position(), 1000);
  EXPECT_TRUE(main().write_button.enabled());
  expect_controls_given_back();
  EXPECT_EQ(rig.services.beeps, 0);
  EXPECT_TRUE(rig.services.modal_windows.empty());
  // The ten slot values exactly as the tablo sent them, joined with no separator.
  EXPECT_EQ(main().read_back_text, "1.23004.56007.89000.12003.45006.78001.00002.00003.00004.0000");

  // Checked slots (1, 3, 5, 7) show the tablo's values at the digit count; the others keep theirs,
  // but the tablo's value is what the data file now holds for them.
  EXPECT_EQ(edit_texts(), (std::vector<std::string>{"1.23", "2.22", "7.89", "4.44", "3.45", "6.66",
                                                    "1.00", "8.88", "9.99", "0.12"}));
  EXPECT_EQ(data_line(1), "1.23");
  // Slot 2 was unchecked: its edit keeps "2.22", but the data file takes the tablo's unformatted
  // "4.5600".
  EXPECT_EQ(data_line(2), "4.5600");
  // value_fields[11] is reply field 11, the first spare field.
  EXPECT_EQ(main().value_fields[11], "0");

  EXPECT_EQ(main().brightness.item_index(), 2);                  // field 14: 50%
  EXPECT_EQ(main().back_light.item_index(), 2);                  // field 15: automatic ...
  EXPECT_EQ(automatic().back_light_mode.item_index(), 0);        // ... by time
  EXPECT_EQ(dialog().flash_mode.item_index(), 1);                // field 16: flash on
  EXPECT_EQ(main().morning_time, "23:59:00");                    // field 17
  EXPECT_EQ(main().evening_time, "20:00:00");                    // field 18
  EXPECT_EQ(automatic().morning_correction.value(), -6);         // field 19 = 250
  EXPECT_EQ(automatic().evening_correction.value(), 5);          // field 20
  EXPECT_EQ(automatic().day_brightness.item_index(), 4);         // field 21
  EXPECT_EQ(automatic().night_brightness.item_index(), 1);       // field 22
  EXPECT_EQ(main().off_time, "08:00:00");                        // field 23
  EXPECT_EQ(automatic().on_correction.value(), 10);              // field 26
  EXPECT_EQ(dialog().timer_used.item_index(), 0);                // field 27 is not used: "NO"
  EXPECT_EQ(dialog().temperature_used.item_index(), 1);          // field 28
  EXPECT_EQ(dialog().time_temperature_section.item_index(), 7);  // field 29
  EXPECT_EQ(dialog().events_from_tablo.item_index(), 1);         // field 30
  EXPECT_EQ(dialog().inverse_signals.item_index(), 1);           // field 31
  EXPECT_EQ(dialog().controlled_by.item_index(), 1);             // field 32
  // The pickers of a side by time show the tablo's times.
  EXPECT_EQ(automatic().off_picker.time(), (controls::TimeOfDay{8, 0, 0}));
  EXPECT_EQ(automatic().on_picker.time(), (controls::TimeOfDay{20, 0, 0}));
}

// Each case sets the brightness field (14) and the back-light field (15).
TEST_F(ReadBackTest, AnAutomaticModeAboveTheAutomaticItemRunsBySchedule) {
  struct Case {
    std::string brightness;
    std::string back_light;
    int brightness_item;
    int brightness_side;
    int back_light_item;
    int back_light_side;
  };
  // A value above a selector's automatic item selects that item and picks a side of the auto
  // controls. Brightness 5 gives side 0 and 6 gives side 1; back-light 2 gives side 0 and 3 gives
  // side 1. Lower values select their item with no side, and -1 selects nothing.
  const Case cases[] = {
      {"5", "2", 5, 0, 2, 0},   {"6", "3", 5, 1, 2, 1},       {"4", "1", 4, -1, 1, -1},
      {"0", "0", 0, -1, 0, -1}, {"-1", "-1", -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    auto fields = tablo_fields();
    fields[13] = c.brightness;
    fields[14] = c.back_light;
    load_tablo(fields);
    main().read_tablo();
    EXPECT_EQ(main().status_bar.panel_text(0), "Reading Ok");
    EXPECT_EQ(main().brightness.item_index(), c.brightness_item) << c.brightness;
    EXPECT_EQ(automatic().brightness_mode.item_index(), c.brightness_side) << c.brightness;
    EXPECT_EQ(main().back_light.item_index(), c.back_light_item) << c.back_light;
    EXPECT_EQ(automatic().back_light_mode.item_index(), c.back_light_side) << c.back_light;
  }
}

TEST_F(ReadBackTest, AnIndexAControlDoesNotHaveSelectsNothing) {
  // Indices are zero-based, so fields[20] is field 21.
  auto fields = tablo_fields();
  fields[20] = "9";   // day brightness
  fields[15] = "2";   // flash
  fields[28] = "11";  // clock section
  load_tablo(fields);
  main().read_tablo();
  // An index out of range does not refuse the reply; only that control is left without a
  // selection.
  EXPECT_EQ(main().status_bar.panel_text(0), "Reading Ok");
  EXPECT_EQ(automatic().day_brightness.item_index(), -1);
  EXPECT_EQ(dialog().flash_mode.item_index(), -1);
  EXPECT_EQ(dialog().time_temperature_section.item_index(), -1);
}

TEST_F(ReadBackTest, AThirtyOneFieldReplyKeepsTheLastControllerFieldOfTheReadBefore) {
  auto fields = tablo_fields();
  // The first read sets controlled_by to 0 from field 32.
  fields[31] = "0";  // controlled by the PC
  load_tablo(fields);
  main().read_tablo();
  ASSERT_EQ(dialog().controlled_by.item_index(), 0);

  // The second reply has 31 fields, so field 32 is absent.
  fields.pop_back();
  std::string body = "READ=";
  for (const auto& field : fields)
    body += field + ",";
  tablo.behaviour().answers_to["READ="] =
      body + ";" + std::to_string(link::text_checksum(body)) + ";";
  // Set to 1 before the short read; the expected 0 afterwards shows that field 32 of the earlier
  // read was applied again.
  dialog().controlled_by.set_item_index(1);
  main().read_tablo();
  EXPECT_EQ(main().status_bar.panel_text(0), "Reading Ok");
  // value_fields[32] still holds the earlier read's field 32.
  EXPECT_EQ(main().value_fields[32], "0");
  EXPECT_EQ(dialog().controlled_by.item_index(), 0);
}

// One failed read case. reply replaces the tablo's answer, and corrupt_checksum makes the tablo
// spoil the checksum of its normal reply.
struct FailedRead {
  const char* name;
  std::optional<std::string> reply;  // the tablo's answer to "READ="; empty: none at all
  bool corrupt_checksum;
  std::string status;
  bool read_error_notice;
};

TEST_F(ReadBackTest, AFailedReadShowsTheDataFileAgainAndWritingStaysOff) {
  // field is counted from 1, so with(2, ...) replaces tablo_fields()[1].
  const auto with = [](int field, const char* text) {
    auto fields = tablo_fields();
    fields[static_cast<std::size_t>(field - 1)] = text;
    return reply_of(fields);
  };
  // The status for a missing or corrupt answer; a refused answer gives "Data error" and the
  // reading error notice instead.
  const char* kConnection = "Connection error, data loaded from file";
  const FailedRead cases[] = {
      {"checksum off by one", std::nullopt, true, kConnection, false},
      {"no answer", "", false, kConnection, false},
      {"seven characters", with(2, "4.56000"), false, "Data error", true},
      {"an empty field", with(12, ""), false, "Data error", true},
      {"a bad character", with(1, "1.23x"), false, "Data error", true},
      {"an answer of ERROR", "ERROR", false, "Data error", true},
      {"an answer of OK", "OK", false, "Data error", true},
      {"a lone minus", with(14, "-"), false, "Data error", true},
      {"a point in a mode", with(16, "1.0"), false, "Data error", true},
      {"two signs", with(30, "--1"), false, "Data error", true},
      {"a day has no minute 1440", with(17, "1440"), false, "Data error", true},
      {"a correction is a byte", with(19, "256"), false, "Data error", true},
  };
  // What a failed read falls back to: the data file and the configuration's controller times.
  {
    // Only Morning_Time is written, so the connection-error branch can show that the
    // configuration's controller time is put back.
    base::IniFile ini(rig.ini_file());
    ini.write_string("Controller", "Morning_Time", "07:30:00");
    ini.update_file();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Beeps and modal windows are reset so each case counts only its own.
    rig.services.beeps = 0;
    rig.services.modal_windows.clear();
    tablo.behaviour().corrupt_checksum = c.corrupt_checksum;
    if (c.reply)
      tablo.behaviour().answers_to["READ="] = *c.reply;
    else
      tablo.behaviour().answers_to.erase("READ=");
    // on_modal records which window was shown modally, if any.
    const controls::Window* shown = nullptr;
    rig.services.on_modal = [&](controls::Window& window) { shown = &window; };
    // Values that differ from both fallbacks. A connection error replaces them from the
    // configuration; a refused reply leaves them as set.
    main().morning_time = "12:00:00";
    dialog().flash_mode.set_item_index(0);
    // Every edit is set to "9.99" so the checks show that the data file's values were reloaded.
    for (int slot = 1; slot <= 10; ++slot)
      main().set_slot_text(slot, "9.99", false);

    // Re-enabled because the previous case may have left it as it was after that read.
    main().read_button.set_enabled(true);
    main().read_button.click();

    EXPECT_EQ(main().status_bar.panel_text(0), c.status);
    EXPECT_EQ(rig.services.beeps, 1);
    EXPECT_EQ(shown, c.read_error_notice ? &rig->reading_error : nullptr);
    EXPECT_EQ(edit_texts(), (std::vector<std::string>{"1.11", "2.22", "3.33", "4.44", "5.55",
                                                      "6.66", "7.77", "8.88", "9.99", "0.12"}));
    EXPECT_EQ(read_file(rig.data_file()), kDataFile);
    EXPECT_TRUE(main().read_back_text.empty());
    EXPECT_FALSE(main().write_button.enabled());
    expect_controls_given_back();
    // Only a connection error reloads the controller settings from the configuration; flash mode
    // is not stored there, so it ends with no selection.
    if (c.status == kConnection) {
      // The configuration's controller settings are back; its modes are not kept there.
      EXPECT_EQ(main().morning_time, "07:30:00");
      EXPECT_EQ(dialog().flash_mode.item_index(), -1);
      EXPECT_EQ(main().status_bar.panel_text(1), "");
    } else {
      // No controller field of a refused reply is applied.
      EXPECT_EQ(main().morning_time, "12:00:00");
      EXPECT_EQ(dialog().flash_mode.item_index(), 0);
    }
  }
}

TEST_F(ReadBackTest, WithoutATabloOrOverAOneWayLinkNothingIsRead) {
  // With COM3 unplugged, the read stops at the missing device, shows an error box and beeps.
  rig.ports.unplug("COM3");
  main().read_tablo();
  EXPECT_EQ(main().status_bar.panel_text(0), "No transport device");
  EXPECT_EQ(rig.services.error_boxes, (std::vector<std::string>{"Please check transport device"}));
  EXPECT_EQ(rig.services.beeps, 1);
  expect_controls_given_back();

  // The port is attached again; the count of lines received is taken so that the one-way read can
  // be shown to send nothing.
  rig.ports.attach("COM3", tablo);
  const std::size_t lines = tablo.received_lines().size();
  dialog().one_way_check.set_checked(true);
  main().read_tablo();
  // On a one-way link no line is sent, but the read still beeps and gives the controls back.
  EXPECT_EQ(tablo.received_lines().size(), lines);
  EXPECT_EQ(rig.services.beeps, 2);
  EXPECT_FALSE(main().write_button.enabled());
  expect_controls_given_back();
}

}  // namespace
}  // namespace tablo::app
