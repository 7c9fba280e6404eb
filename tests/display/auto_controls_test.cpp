// The automatic brightness and back-light dialog, and the arrangement of the main window's
// selectors for a tablo with or without its own timer.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using controls::TimeOfDay;
using tablo::testing::write_file;

// The program runs from another folder than its own, as one started from the desktop menu runs
// in the home folder; a schedule there is not the program's.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

class AutoControlsTest : public ::testing::Test {
 protected:
  AutoControlsTest() {
    write_file(rig.data_file(), "");
    rig.start_up();
    // 14 May, in the middle of the day wherever the test runs.
    std::tm may{};
    may.tm_year = 2026 - 1900;
    may.tm_mon = 4;
    may.tm_mday = 14;
    may.tm_hour = 12;
    may.tm_isdst = -1;
    rig.services.wall_origin =
        std::chrono::system_clock::from_time_t(std::mktime(&may)) -
        std::chrono::duration_cast<std::chrono::system_clock::duration>(rig.services.clock().now());
  }

  display::AutoControlsDialog& automatic() { return rig->auto_controls; }

  tablo::testing::ProgramRig rig;
  tablo::testing::ProgramDir elsewhere;
  InFolder in_another_folder{[this] {
    write_file(elsewhere.path() / "Shedule.shd", "not the program's schedule\r\n");
    return elsewhere.path();
  }()};
};

TEST_F(AutoControlsTest, ByTimeThePickersShowTheControllerTimesAndTheShiftsAreOff) {
  rig->main_window.morning_time = "06:45:00";
  rig->main_window.evening_time = "21:10:30";
  automatic().brightness_mode.set_item_index(0);
  automatic().brightness_mode_clicked();
  EXPECT_EQ(automatic().morning_picker.time(), (TimeOfDay{6, 45, 0}));
  EXPECT_EQ(automatic().evening_picker.time(), (TimeOfDay{21, 10, 30}));
  EXPECT_TRUE(automatic().morning_picker.enabled());
  EXPECT_FALSE(automatic().morning_correction.enabled());
  EXPECT_FALSE(automatic().evening_correction_label.enabled());
}

struct ScheduleCase {
  const char* what;
  std::string today_line;
  int first_correction;
  int second_correction;
  TimeOfDay first;
  TimeOfDay second;
};

TEST_F(AutoControlsTest, BySchedulePickersShowTodaysShiftedTimesAndTheControllerTimesStay) {
  const ScheduleCase cases[] = {
      {"as written", "05.14 06:30:00 21:15:00", 0, 0, {6, 30, 0}, {21, 15, 0}},
      {"back over midnight", "05.14 00:30:00 23:50:00", -45, 15, {23, 45, 0}, {0, 5, 0}},
      {"to midnight", "05.14 22:00:00 12:00:00", 120, 128, {0, 0, 0}, {14, 8, 0}},
  };
  for (const auto& c : cases) {
    write_file(rig.dir.path() / "Shedule.shd",
               "05.14 01:01:00 01:01:00 (the first line is never read)\r\n"
               "05.13 05:00:00 20:00:00\r\n" +
                   c.today_line + "\r\n05.14 07:07:00 07:07:00\r\n");
    automatic().off_correction.set_value(c.first_correction);
    automatic().on_correction.set_value(c.second_correction);
    automatic().back_light_mode.set_item_index(1);
    automatic().back_light_mode_clicked();
    EXPECT_EQ(automatic().off_picker.time(), c.first) << c.what;
    EXPECT_EQ(automatic().on_picker.time(), c.second) << c.what;
    EXPECT_FALSE(automatic().off_picker.enabled());
    EXPECT_TRUE(automatic().off_correction.enabled());
    EXPECT_EQ(rig->main_window.off_time, "00:00:00");
    automatic().back_light_mode.set_item_index(-1);
  }
  EXPECT_TRUE(rig.services.standard_errors.empty());
}

TEST_F(AutoControlsTest, AScheduleThatCannotBeReadIsReportedAndChangesNothing) {
  automatic().morning_picker.set_time({8, 0, 0});
  // Runs the refresh: the program's folder has no schedule (the current folder's is not read).
  automatic().brightness_mode.set_item_index(1);
  ASSERT_EQ(rig.services.standard_errors.size(), 1u);
  EXPECT_EQ(rig.services.standard_errors[0], "Cannot open file \"Shedule.shd\"");

  write_file(rig.dir.path() / "Shedule.shd",
             "header\r\n\r\n05.14 06:30:00 21:15:00\r\n");  // an empty line first
  automatic().brightness_mode_clicked();
  ASSERT_EQ(rig.services.standard_errors.size(), 2u);
  EXPECT_EQ(rig.services.standard_errors[1], "'' is not a valid integer value");
  EXPECT_EQ(automatic().morning_picker.time(), (TimeOfDay{8, 0, 0}));
  EXPECT_TRUE(automatic().morning_picker.enabled());
}

TEST_F(AutoControlsTest, APickerEditedByTheOperatorStoresItsControllerTime) {
  automatic().morning_picker.operator_set_time({7, 5, 0});
  EXPECT_EQ(rig->main_window.morning_time, "07:05:00");
  automatic().on_picker.set_time({9, 9, 9});  // set from code: nothing stored
  EXPECT_EQ(rig->main_window.on_time, "00:00:00");
}

TEST_F(AutoControlsTest, ATabloWithoutTimerOrModemOffersOnlyFixedChoices) {
  MainWindow& main = rig->main_window;
  settings::SettingsDialog& dialog = rig->settings_dialog;
  EXPECT_EQ(main.brightness.items().size(), 6u);  // nothing chosen yet: the tablo-timed choices
  main.settings_loading = true;
  main.brightness.set_item_index(5);
  main.back_light.set_item_index(1);
  main.settings_loading = false;

  dialog.timer_used.set_item_index(0);     // no timer
  dialog.controlled_by.set_item_index(0);  // controlled by the PC
  EXPECT_EQ(main.brightness.items(),
            (std::vector<std::string>{"მინ", "25%", "50%", "75%", "100%"}));
  EXPECT_EQ(main.brightness.columns(), 5);
  EXPECT_EQ(main.back_light.items(), (std::vector<std::string>{"გამორთული", "ჩართული"}));
  EXPECT_EQ(main.brightness.item_index(), -1);  // the automatic choice is gone, not moved
  EXPECT_EQ(main.back_light.item_index(), 1);
  EXPECT_FALSE(automatic().back_light_mode.enabled());
  EXPECT_EQ(automatic().brightness_mode.item_index(), 0);
  EXPECT_FALSE(main.settings_loading);

  dialog.timer_used.set_item_index(1);  // a timer after all
  EXPECT_EQ(main.brightness.items().size(), 6u);
  EXPECT_EQ(main.back_light.item_index(), 1);
}

}  // namespace
}  // namespace tablo::app
