// The configuration file as the program loads it at start-up and saves it after every change.

#include <gtest/gtest.h>

#include "base/ini_file.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

// Each test gets a fresh ProgramRig. The accessors reach the program's windows through the rig, so
// a test reads and changes the same objects the running program uses.
class ConfigurationTest : public ::testing::Test {
 protected:
  MainWindow& main() { return rig->main_window; }
  settings::SettingsDialog& dialog() { return rig->settings_dialog; }
  display::TabloTypeDialog& tablo() { return rig->tablo_type; }

  // Starts with a configuration file of this text (and a data file, so no dialog opens).
  void start_with(const std::string& ini) {
    // Both files are written before start_up so that the start-up load reads them; without a data
    // file that load would open the settings dialog instead.
    write_file(rig.ini_file(), ini);
    write_file(rig.data_file(), std::string(10 * 7, ' '));
    rig.start_up();
  }

  // The text of one section of the file as saved, header included.
  std::string section(const std::string& name) {
    const std::string text = read_file(rig.ini_file());
    // The header is searched for with its brackets, so a key or value that only contains the name
    // does not match.
    const auto start = text.find("[" + name + "]");
    // A missing section gives an empty string, so the comparison fails and shows both texts
    // instead of throwing.
    if (start == std::string::npos)
      return {};
    // A section ends where the next line starts with "[". For "[A]\r\nx=1\r\n[B]" the search finds
    // "\r\n[" at 8, and the length 8 + 2 - 0 = 10 keeps "[A]\r\nx=1\r\n" with its last CR LF. The
    // last section runs to the end of the file.
    const auto end = text.find("\r\n[", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
  }

  tablo::testing::ProgramRig rig;
};

// With nothing to read, every value comes from the program's defaults: six product names and four
// blanks, ten rows of which the first eight are checked, and five currencies.
TEST_F(ConfigurationTest, AnEmptyFileLoadsTheDefaults) {
  start_with("");
  const link::LinkSettings& link = main().link_settings;
  EXPECT_EQ(link.port_name, "COM1");
  EXPECT_EQ(link.baud, "9600");
  EXPECT_EQ(link.parity, "None");
  EXPECT_EQ(link.attempts, 1);
  EXPECT_EQ(link.timeout_ms, 1000);
  EXPECT_EQ(link.auto_load_interval_ms, 5000);
  EXPECT_FALSE(link.send_if_changed);
  EXPECT_EQ(dialog().product_count.value(), 10);
  EXPECT_EQ(tablo().currency_count.value(), 5);
  for (int slot = 1; slot <= 10; ++slot)
    EXPECT_EQ(main().price_rows[slot - 1].check.checked(), slot <= 8) << "slot " << slot;
  const char* names[] = {
      "PREMIUM", "EURO REGULAR", "REGULAR", "EURO DIESEL", "DIESEL", "SUPER", "", "", "", ""};
  for (int slot = 1; slot <= 10; ++slot) {
    EXPECT_EQ(tablo().name_edits[slot - 1]->text(), names[slot - 1]);
    EXPECT_EQ(main().price_rows[slot - 1].label.caption(), names[slot - 1]);
  }
  const char* currencies[] = {"USD", "EUR", "GBP", "RUR", "FRF"};
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(tablo().currency_boxes[k]->text(), currencies[k]);
  // The file may be absent or left empty, but the start-up must not fill it.
  EXPECT_FALSE(std::filesystem::exists(rig.ini_file()) && !read_file(rig.ini_file()).empty())
      << "nothing is written by the start-up";
}

// Some keys are forced whatever the file says. Auto_Load=1 still loads unchecked,
// Manage_Checksumms=0 loads checked, Board_type=0 loads as index 1 and Digits=5 as 3, and the next
// save writes the forced values back over the file's.
TEST_F(ConfigurationTest, ForcedValuesWinAtLoadAndOverwriteTheirKeysAtTheNextSave) {
  start_with(
      "[Settings]\r\nAuto_Load=1\r\nManage_Checksumms=0\r\n"
      "[Tablo]\r\nReplys=1\r\nBoard_type=0\r\nDigits=5\r\nShow_B_L=0\r\nShow_Brig=0\r\n");
  EXPECT_FALSE(dialog().auto_load_check.checked());
  EXPECT_TRUE(dialog().checksums_check.checked());
  EXPECT_FALSE(dialog().one_way_check.checked());
  EXPECT_EQ(tablo().tablo_type.item_index(), 1);
  EXPECT_EQ(dialog().digit_count.value(), 3);
  EXPECT_TRUE(dialog().back_light_control.checked());
  EXPECT_TRUE(dialog().brightness_control.checked());
  main().save_settings();
  const base::IniFile saved(rig.ini_file());
  EXPECT_EQ(saved.read_string("Settings", "Auto_Load", ""), "0");
  EXPECT_EQ(saved.read_string("Settings", "Manage_Checksumms", ""), "1");
  EXPECT_EQ(saved.read_string("Tablo", "Replys", ""), "0");
  EXPECT_EQ(saved.read_string("Tablo", "Board_type", ""), "1");
  EXPECT_EQ(saved.read_string("Tablo", "Digits", ""), "3");
}

// Product and currency counts are clamped, 25 to 10 and 0 to 1, but the link keys are not.
// Attempts=0 stays 0, "0x10" is read as hexadecimal 16, text that is no number falls back to 5000,
// and a nonzero Send_If_Changed counts as on.
TEST_F(ConfigurationTest, CountsAreClampedWhileLinkSettingsAreTakenAsRead) {
  start_with(
      "[Settings]\r\nAttempts=0\r\nTimeout_for_command=0x10\r\nAuto_Load_Intvl=abc\r\n"
      "Send_If_Changed=2\r\n[Tablo]\r\nProducts=25\r\nValutas=0\r\n");
  EXPECT_EQ(dialog().product_count.value(), 10);
  EXPECT_EQ(tablo().currency_count.value(), 1);
  EXPECT_EQ(main().link_settings.attempts, 0);
  EXPECT_EQ(main().link_settings.timeout_ms, 16);
  EXPECT_EQ(main().link_settings.auto_load_interval_ms, 5000);
  EXPECT_TRUE(main().link_settings.send_if_changed);
}

// An empty Port_Number is kept empty rather than replaced by the COM1 default, so opening the port
// fails and the port box turns red.
TEST_F(ConfigurationTest, AnEmptyPortNameIsNotAMissingOne) {
  start_with("[Settings]\r\nPort_Number=\r\n");
  EXPECT_EQ(main().link_settings.port_name, "");
  EXPECT_EQ(main().port_handle, link::kFailedPort);
  EXPECT_EQ(dialog().port_box.color(), controls::kColorRed);
}

// The save rewrites the Settings and Tablo sections in its own key order and drops their unknown
// keys, such as Obsolete and Stale. Controller and Other come back unchanged, and the Georgian
// name survives the round trip.
TEST_F(ConfigurationTest, ASaveWritesItsKeysInOrderAndKeepsWhatItDoesNotOwn) {
  start_with(
      "[Settings]\r\nPort_Number=COM4\r\nObsolete=1\r\n"
      "[Controller]\r\nMorning_Time=07:00:00\r\nMine=kept\r\n"
      "[Other]\r\nx=y\r\n"
      "[Tablo]\r\nName_2=ბენზინი\r\nStale=1\r\n");
  main().save_settings();
  EXPECT_EQ(
      section("Settings"),
      "[Settings]\r\nPort_Number=COM4\r\nAuto_Load=0\r\nAuto_Load_Intvl=5000\r\n"
      "Send_If_Changed=0\r\nAttempts=1\r\nTimeout_for_command=1000\r\nManage_Checksumms=1\r\n");
  EXPECT_EQ(section("Tablo"),
            "[Tablo]\r\nProducts=10\r\nValutas=5\r\nShow_B_L=1\r\nShow_Brig=1\r\n"
            "1st_Currency=1\r\n2st_Currency=1\r\n3st_Currency=1\r\n4st_Currency=1\r\n"
            "5st_Currency=0\r\n1a_st_Currency=1\r\n2a_st_Currency=1\r\n3a_st_Currency=1\r\n"
            "4a_st_Currency=1\r\n5a_st_Currency=0\r\nReplys=0\r\nName_1=PREMIUM\r\n"
            "Name_2=ბენზინი\r\nName_3=REGULAR\r\nName_4=EURO DIESEL\r\nName_5=DIESEL\r\n"
            "Name_6=SUPER\r\nName_7=\r\nName_8=\r\nName_9=\r\nName_10=\r\nVAL_1=USD\r\n"
            "VAL_2=EUR\r\nVAL_3=GBP\r\nVAL_4=RUR\r\nVAL_5=FRF\r\nBoard_type=1\r\nDigits=3\r\n");
  EXPECT_EQ(section("Controller"), "[Controller]\r\nMorning_Time=07:00:00\r\nMine=kept\r\n");
  EXPECT_EQ(section("Other"), "[Other]\r\nx=y\r\n");
}

TEST_F(ConfigurationTest, NothingIsSavedDuringStartUpOrWhileLoading) {
  write_file(rig.data_file(), "");
  rig->main_window.show();
  dialog().attempts_edit.set_value(7);  // a change before the start-up work has run
  EXPECT_FALSE(std::filesystem::exists(rig.ini_file()));
  // The simulated clock runs for 150 ms so the deferred start-up work can finish; until it does, a
  // change is not saved.
  rig.services.run_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(main().starting_up);
  EXPECT_FALSE(std::filesystem::exists(rig.ini_file()));
  dialog().attempts_edit.set_value(3);  // after it, every change is saved
  EXPECT_EQ(base::IniFile(rig.ini_file()).read_integer("Settings", "Attempts", 0), 3);
  // While settings_loading is set a change is not saved, so the file keeps 3.
  main().settings_loading = true;
  dialog().attempts_edit.set_value(4);
  EXPECT_EQ(base::IniFile(rig.ini_file()).read_integer("Settings", "Attempts", 0), 3);
}

TEST_F(ConfigurationTest, AFileThatCannotBeWrittenIsReportedAndKeepsItsOldText) {
  start_with("[Settings]\r\nPort_Number=COM4\r\n");
  const std::string before = read_file(rig.ini_file());
  {
    // Writes beyond 10 bytes fail only until this block closes.
    tablo::testing::FileSizeLimit full_disk(10);
    rig.services.run_guarded([&] { dialog().attempts_edit.set_value(5); });
  }
  ASSERT_EQ(rig.services.standard_errors.size(), 1u);
  EXPECT_EQ(rig.services.standard_errors[0], "Unable to write to " + rig.ini_file().string());
  // The failed save leaves the earlier text whole, so the file was not truncated before the write
  // failed.
  EXPECT_EQ(read_file(rig.ini_file()), before);
}

TEST_F(ConfigurationTest, ALoadThatFailsStillEndsTheLoadingAndTheStartUp) {
  // A directory where the file should be makes the load fail. Both flags must still be cleared,
  // because while settings_loading is set no change is saved.
  std::filesystem::create_directory(rig.ini_file());  // cannot be read as a file
  write_file(rig.data_file(), "");
  rig->main_window.show();
  rig.services.run_guarded([&] { rig.services.run_for(std::chrono::milliseconds(150)); });
  EXPECT_FALSE(main().settings_loading);
  EXPECT_FALSE(main().starting_up);
}

}  // namespace
}  // namespace tablo::app
