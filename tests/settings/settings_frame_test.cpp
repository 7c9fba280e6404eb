// The controller settings frame "SETS=" and the reports of the controller command it goes out in.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/ini_file.h"
#include "link/line_protocol.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

// Every test starts the same way. One simulated tablo is attached as both COM1 and COM3, an empty
// data file is written, and the program is started through the rig.
class SettingsFrameTest : public ::testing::Test {
 public:
  SettingsFrameTest() {
    rig.ports.attach("COM1", tablo);
    rig.ports.attach("COM3", tablo);
    tablo::testing::write_file(rig.data_file(), "");
    rig.start_up();
  }

  MainWindow& main() { return rig->main_window; }
  settings::SettingsDialog& dialog() { return rig->settings_dialog; }
  display::AutoControlsDialog& automatic() { return rig->auto_controls; }

  // Brightness 50%, back-light on, flash off, morning 08:00, evening 20:00, corrections 0 and -5,
  // day 100%, night 25%, switch-off 08:00, switch-on 20:00, corrections 0 and 10.
  void set_example() {
    // Worked mapping to the frame at 214. Brightness index 2 gives the first field, 2. Back-light
    // index 1 gives 1, and flash index 0 gives 0. 08:00 gives 8*60 = 480 and 20:00 gives 1200. The
    // -5 correction goes out as 256-5 = 251. Day index 4 gives 4 and night index 1 gives 1.
    main().brightness.set_item_index(2);
    main().back_light.set_item_index(1);
    dialog().flash_mode.set_item_index(0);
    main().morning_time = "08:00:00";
    main().evening_time = "20:00:00";
    automatic().morning_correction.set_value(0);
    automatic().evening_correction.set_value(-5);
    automatic().day_brightness.set_item_index(4);
    automatic().night_brightness.set_item_index(1);
    main().off_time = "08:00:00";
    main().on_time = "20:00:00";
    automatic().off_correction.set_value(0);
    automatic().on_correction.set_value(10);
  }

  // The frame the tablo received last, without its checksum part.
  std::string last_frame() const {
    // The received lines are scanned newest first, and the first "SETS=" line is cut before its
    // first ';'. That drops the checksum and the terminator. An empty string means no settings
    // frame has arrived.
    for (auto line = tablo.received_lines().rbegin(); line != tablo.received_lines().rend();
         ++line) {
      if (line->starts_with("SETS="))
        return line->substr(0, line->find(';'));
    }
    return "";
  }

  // tablo is declared before rig, so it is built first and destroyed last. The rig's ports
  // therefore never hold a device that is already gone.
  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

TEST_F(SettingsFrameTest, TheExampleGoesOutFramedWithItsChecksum) {
  set_example();
  dialog().send_controller_settings();
  // There are nineteen fields, each followed by a comma. The last six, 1,1,10,0,1,1, are the fixed
  // options checked in TheSixOptions.
  const std::string frame = "SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,";
  EXPECT_EQ(tablo.received_lines().back(), frame + ";2852;");
  // 2852 is the checksum of the frame text before ";2852;", so the wire suffix and text_checksum
  // must agree.
  EXPECT_EQ(link::text_checksum(frame), 2852u);
  // Field 6 (zero-based) of the stored controller fields holds the evening correction, sent as
  // 251.
  EXPECT_EQ(tablo.controller()[6], "251");
  EXPECT_FALSE(main().settings_sending);
}

TEST_F(SettingsFrameTest, FieldsFollowTheModesCorrectionsAndTimes) {
  struct Case {
    const char* name;
    std::function<void(SettingsFrameTest&)> set;
    std::string frame;
  };
  // Worked cases. Brightness index 5 goes out as 6 by schedule and 5 by time. Back-light index 2
  // by schedule goes out as 3. An empty selection (-1) goes out as 0. Corrections -127, -1 and 128
  // go out as 129, 255 and 128. 23:59:59 gives 23*60+59 = 1439, because the seconds are dropped.
  const Case cases[] = {
      {"brightness automatic by schedule",
       [](SettingsFrameTest& t) {
         t.main().brightness.set_item_index(5);
         t.automatic().brightness_mode.set_item_index(1);
       },
       "SETS=6,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,"},
      {"brightness automatic by time",
       [](SettingsFrameTest& t) {
         t.main().brightness.set_item_index(5);
         t.automatic().brightness_mode.set_item_index(0);
       },
       "SETS=5,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,"},
      {"back-light automatic by schedule",
       [](SettingsFrameTest& t) {
         t.main().back_light.set_item_index(2);
         t.automatic().back_light_mode.set_item_index(1);
       },
       "SETS=2,3,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,"},
      {"no brightness, no flash selected",
       [](SettingsFrameTest& t) {
         t.main().brightness.set_item_index(-1);
         t.dialog().flash_mode.set_item_index(-1);
       },
       "SETS=0,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,"},
      {"corrections at the ends of their range",
       [](SettingsFrameTest& t) {
         t.automatic().morning_correction.set_value(-127);
         t.automatic().evening_correction.set_value(-1);
         t.automatic().off_correction.set_value(0);
         t.automatic().on_correction.set_value(128);
       },
       "SETS=2,1,0,480,1200,129,255,4,1,480,1200,0,128,1,1,10,0,1,1,"},
      {"midnight and the last minute",
       [](SettingsFrameTest& t) {
         t.main().morning_time = "00:00:00";
         t.main().evening_time = "23:59:59";
       },
       "SETS=2,1,0,0,1439,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,"},
  };
  for (const auto& c : cases) {
    // The fixture lives across the cases, so the example is set again before each one. Otherwise a
    // case would inherit the previous case's changes.
    set_example();
    c.set(*this);
    dialog().send_controller_settings();
    EXPECT_EQ(last_frame(), c.frame) << c.name;
  }
  // A selection from code makes the empty choices visible.
  EXPECT_EQ(main().brightness.item_index(), 2);
}

// Whatever is selected, the six options go out as 1,1,10,0,1,1. The dialog then shows those
// values: timer index 0 becomes 1, the section 3 becomes 10, and events 1 becomes 0.
TEST_F(SettingsFrameTest, TheSixOptionsGoOutFixedAndTheDialogShowsThemAfterwards) {
  set_example();
  dialog().timer_used.set_item_index(0);
  dialog().temperature_used.set_item_index(0);
  dialog().time_temperature_section.set_item_index(3);
  dialog().events_from_tablo.set_item_index(1);
  dialog().inverse_signals.set_item_index(0);
  dialog().controlled_by.set_item_index(0);
  dialog().send_controller_settings();
  EXPECT_TRUE(last_frame().ends_with(",1,1,10,0,1,1,"));
  EXPECT_EQ(dialog().timer_used.item_index(), 1);
  EXPECT_EQ(dialog().temperature_used.item_index(), 1);
  EXPECT_EQ(dialog().time_temperature_section.item_index(), 10);
  EXPECT_EQ(dialog().events_from_tablo.item_index(), 0);
  EXPECT_EQ(dialog().inverse_signals.item_index(), 1);
  EXPECT_EQ(dialog().controlled_by.item_index(), 1);
  // Kept in the configuration whatever the tablo said.
  const base::IniFile ini(rig.ini_file());
  // The default -5 cannot be a stored value, so a missing key fails this check instead of passing
  // by chance.
  EXPECT_EQ(ini.read_integer("Controller", "Modem_Used", -5), 1);
  EXPECT_EQ(ini.read_string("Controller", "Morning_Time", ""), "08:00:00");
}

TEST_F(SettingsFrameTest, ATimeThatIsNoTimeOfDaySendsNothingAndSaysSo) {
  set_example();
  // 25:00:00 is no time of day. The send must be refused before any byte goes out, with one
  // standard error that quotes the bad text.
  main().evening_time = "25:00:00";
  const std::size_t lines = tablo.received_lines().size();
  dialog().send_controller_settings();
  EXPECT_EQ(tablo.received_lines().size(), lines);
  ASSERT_EQ(rig.services.standard_errors.size(), 1u);
  EXPECT_NE(rig.services.standard_errors[0].find("25:00:00"), std::string::npos);
  EXPECT_FALSE(main().settings_sending);
  // Fixed once, the next frame goes out.
  main().evening_time = "21:00:00";
  dialog().send_controller_settings();
  // The refusal leaves nothing stuck. A corrected 21:00:00 then goes out as 21*60 = 1260.
  EXPECT_EQ(last_frame(), "SETS=2,1,0,480,1260,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,");
}

TEST_F(SettingsFrameTest, NothingGoesOutWhileSettingsLoadOrTheTabloIsRead) {
  set_example();
  const std::size_t lines = tablo.received_lines().size();
  // Each busy flag is set alone, the send is tried, and the flag is cleared again, so the three
  // flags are tested one at a time. None of them may send a line or raise an error box.
  for (bool MainWindow::*flag :
       {&MainWindow::settings_loading, &MainWindow::reading_back, &MainWindow::settings_sending}) {
    main().*flag = true;
    dialog().send_controller_settings();
    main().*flag = false;
  }
  EXPECT_EQ(tablo.received_lines().size(), lines);
  EXPECT_TRUE(rig.services.error_boxes.empty());
}

TEST_F(SettingsFrameTest, TheControllerCommandReportsEveryOutcome) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // to "SETS="; empty: none
    bool tablo_present;
    std::string status;
    int beeps;
    bool saved;
  };
  const Case cases[] = {
      {"acknowledged", std::nullopt, true, "", 0, true},
      {"error", "ERROR", true, "Data error", 1, false},
      {"no answer", "", true, "Connection error, setting was not made", 0, false},
      {"no tablo", std::nullopt, false, "Searching tablos port", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_example();
    // answers_to overrides the tablo's answer to one command prefix. An empty string means no
    // answer at all. Erasing the entry restores the normal acknowledgement.
    if (c.answer)
      tablo.behaviour().answers_to["SETS="] = *c.answer;
    else
      tablo.behaviour().answers_to.erase("SETS=");
    // COM3 is attached again on each pass. This restores the port after a case that unplugged it.
    if (c.tablo_present)
      rig.ports.attach("COM3", tablo);
    else
      rig.ports.unplug("COM3");
    // The observables are reset so each case starts from zero. Panel 2 is set to "x" so the
    // no-answer case can show that it was cleared, and the ini file is removed so any saved key
    // comes from this send alone.
    rig.services.beeps = 0;
    rig.services.error_boxes.clear();
    main().status_bar.set_panel_text(0, "");
    main().status_bar.set_panel_text(2, "x");
    main().progress_bar.set_position(0);
    std::filesystem::remove(rig.ini_file());

    dialog().send_controller_settings();

    // An empty expected status means the panel is not checked; here that is the acknowledged case.
    if (!c.status.empty()) {
      EXPECT_EQ(main().status_bar.panel_text(0), c.status);
    }
    EXPECT_EQ(rig.services.beeps, c.beeps);
    EXPECT_EQ(rig.services.error_boxes.size(), c.tablo_present ? 0u : 1u);
    // The progress bar ends at 1000 exactly in the cases that also save the general settings.
    EXPECT_EQ(main().progress_bar.position() == 1000, c.saved);
    const base::IniFile ini(rig.ini_file());
    // The general settings are saved only when the tablo took the frame; the controller
    // settings always.
    EXPECT_EQ(ini.read_string("Settings", "Port_Number", "") != "", c.saved);
    EXPECT_EQ(ini.read_string("Controller", "Morning_Time", ""), "08:00:00");
    if (c.status == "Connection error, setting was not made") {
      EXPECT_EQ(main().status_bar.panel_text(1), "");
      EXPECT_EQ(main().status_bar.panel_text(2), "");
    }
  }
}

}  // namespace
}  // namespace tablo::app
