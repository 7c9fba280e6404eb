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

  display::TForm13& automatic() { return rig->Form13; }

  tablo::testing::ProgramRig rig;
  tablo::testing::ProgramDir elsewhere;
  InFolder in_another_folder{[this] {
    write_file(elsewhere.path() / "Shedule.shd", "not the program's schedule\r\n");
    return elsewhere.path();
  }()};
};

TEST_F(AutoControlsTest, ByTimeThePickersShowTheControllerTimesAndTheShiftsAreOff) {
  rig->Form1.Morning_Time = "06:45:00";
  rig->Form1.Evening_Time = "21:10:30";
  automatic().TntRadioGroup2.set_item_index(0);
  automatic().TntRadioGroup2Click();
  EXPECT_EQ(automatic().DateTimePicker1.time(), (TimeOfDay{6, 45, 0}));
  EXPECT_EQ(automatic().DateTimePicker2.time(), (TimeOfDay{21, 10, 30}));
  EXPECT_TRUE(automatic().DateTimePicker1.enabled());
  EXPECT_FALSE(automatic().SpinEdit8.enabled());
  EXPECT_FALSE(automatic().Label26.enabled());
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
    automatic().SpinEdit6.set_value(c.first_correction);
    automatic().SpinEdit7.set_value(c.second_correction);
    automatic().TntRadioGroup1.set_item_index(1);
    automatic().TntRadioGroup1Click();
    EXPECT_EQ(automatic().DateTimePicker3.time(), c.first) << c.what;
    EXPECT_EQ(automatic().DateTimePicker4.time(), c.second) << c.what;
    EXPECT_FALSE(automatic().DateTimePicker3.enabled());
    EXPECT_TRUE(automatic().SpinEdit6.enabled());
    EXPECT_EQ(rig->Form1.OFF_Time, "00:00:00");
    automatic().TntRadioGroup1.set_item_index(-1);
  }
  EXPECT_TRUE(rig.services.standard_errors.empty());
}

TEST_F(AutoControlsTest, AScheduleThatCannotBeReadIsReportedAndChangesNothing) {
  automatic().DateTimePicker1.set_time({8, 0, 0});
  // Runs the refresh: the program's folder has no schedule (the current folder's is not read).
  automatic().TntRadioGroup2.set_item_index(1);
  ASSERT_EQ(rig.services.standard_errors.size(), 1u);
  EXPECT_EQ(rig.services.standard_errors[0], "Cannot open file \"Shedule.shd\"");

  write_file(rig.dir.path() / "Shedule.shd",
             "header\r\n\r\n05.14 06:30:00 21:15:00\r\n");  // an empty line first
  automatic().TntRadioGroup2Click();
  ASSERT_EQ(rig.services.standard_errors.size(), 2u);
  EXPECT_EQ(rig.services.standard_errors[1], "'' is not a valid integer value");
  EXPECT_EQ(automatic().DateTimePicker1.time(), (TimeOfDay{8, 0, 0}));
  EXPECT_TRUE(automatic().DateTimePicker1.enabled());
}

TEST_F(AutoControlsTest, APickerEditedByTheOperatorStoresItsControllerTime) {
  automatic().DateTimePicker1.operator_set_time({7, 5, 0});
  EXPECT_EQ(rig->Form1.Morning_Time, "07:05:00");
  automatic().DateTimePicker4.set_time({9, 9, 9});  // set from code: nothing stored
  EXPECT_EQ(rig->Form1.ON_Time, "00:00:00");
}

TEST_F(AutoControlsTest, ATabloWithoutTimerOrModemOffersOnlyFixedChoices) {
  TForm1& main = rig->Form1;
  settings::TForm2& dialog = rig->Form2;
  EXPECT_EQ(main.RadioGroup1.items().size(), 6u);  // nothing chosen yet: the tablo-timed choices
  main.Settings_Loading = true;
  main.RadioGroup1.set_item_index(5);
  main.RadioGroup2.set_item_index(1);
  main.Settings_Loading = false;

  dialog.RadioGroup4.set_item_index(0);  // no timer
  dialog.RadioGroup2.set_item_index(0);  // controlled by the PC
  EXPECT_EQ(main.RadioGroup1.items(),
            (std::vector<std::string>{"მინ", "25%", "50%", "75%", "100%"}));
  EXPECT_EQ(main.RadioGroup1.columns(), 5);
  EXPECT_EQ(main.RadioGroup2.items(), (std::vector<std::string>{"გამორთული", "ჩართული"}));
  EXPECT_EQ(main.RadioGroup1.item_index(), -1);  // the automatic choice is gone, not moved
  EXPECT_EQ(main.RadioGroup2.item_index(), 1);
  EXPECT_FALSE(automatic().TntRadioGroup1.enabled());
  EXPECT_EQ(automatic().TntRadioGroup2.item_index(), 0);
  EXPECT_FALSE(main.Settings_Loading);

  dialog.RadioGroup4.set_item_index(1);  // a timer after all
  EXPECT_EQ(main.RadioGroup1.items().size(), 6u);
  EXPECT_EQ(main.RadioGroup2.item_index(), 1);
}

}  // namespace
}  // namespace tablo::app
