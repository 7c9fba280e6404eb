// The data file: ten CR LF lines, loaded into the slots and saved on every change.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "app/data_file.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

// The simulated tablo is declared before the rig, so it is built first and destroyed last, after
// the rig that had it attached on COM3.
class DataFileTest : public ::testing::Test {
 protected:
  DataFileTest() {
    rig.ports.attach("COM3", tablo);
    // An empty data file exists before start_up, so the start-up load finds it and opens no
    // dialog.
    write_file(rig.data_file(), "");
    rig.start_up();
  }

  MainWindow& main() { return rig->main_window; }

  // The texts of the ten price rows, in slot order.
  std::vector<std::string> edits() {
    std::vector<std::string> texts;
    for (app::MainWindow::PriceRow& row : main().price_rows)
      texts.push_back(row.edit.text());
    return texts;
  }

  // The operator types one character at the caret.
  static void type(controls::Edit& edit, char key) {
    // The keystroke is announced before the edit, and the edit then gets the old text with the key
    // inserted at the caret. For example, "1.50" with the caret at 0 and key '7' becomes "71.50"
    // with the caret at 1.
    edit.operator_key(key);
    std::string text = edit.text();
    text.insert(static_cast<std::size_t>(edit.caret()), 1, key);
    edit.operator_edit(text, edit.caret() + 1);
  }

  // Each upload reaches the device as one line starting with "SEND=", so counting those lines
  // counts the writes that went out.
  long uploads() const {
    return std::count_if(tablo.received_lines().begin(), tablo.received_lines().end(),
                         [](const std::string& line) { return line.starts_with("SEND="); });
  }

  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

TEST_F(DataFileTest, LinesAreNormalisedMissingOnesReadAsBlanksAndExtraOnesAreIgnored) {
  // The bare LF after "12" also ends a line, so the following CR LF gives an empty line, read as
  // "000". Lines after the tenth are ignored.
  write_file(rig.data_file(), "1.2345\r\n12\n\r\n   \r\n.5\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
  main().load_data_file();
  EXPECT_EQ(edits(), (std::vector<std::string>{"1.23", "120", "000", "000", "500", "100", "200",
                                               "300", "400", "500"}));
  // The current data is the ten normalised texts joined without separators: "1.23" + "120" + "000"
  // + "000" + "500" + "100" + "200" + "300" + "400" + "500".
  EXPECT_EQ(main().current_data, "1.23120000000500100200300400500");
  EXPECT_EQ(main().status_bar.panel_text(0), "Loaded");

  // A file shorter than ten lines leaves the missing slots at "000".
  write_file(rig.data_file(), "9\r\n");
  main().load_data_file();
  EXPECT_EQ(edits()[0], "900");
  EXPECT_EQ(edits()[9], "000");

  main().save_data_file();
  // A save always writes all ten lines, each ending in CR LF, even when the file it replaces had
  // fewer.
  EXPECT_EQ(read_file(rig.data_file()),
            "900\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n000\r\n");
  EXPECT_EQ(main().status_bar.panel_text(0), "Saved");
}

TEST_F(DataFileTest, AMissingFileOpensTheSettingsDialogWhichWritesTheDefaultFile) {
  std::filesystem::remove(rig.data_file());
  main().status_bar.set_panel_text(0, "before");
  main().load_data_file();
  // Without a data file the settings dialog opens modally and writes ten "0.000" lines, while the
  // status bar keeps its earlier text.
  EXPECT_EQ(rig.services.modal_windows, (std::vector<std::string>{"Settings"}));
  EXPECT_EQ(main().status_bar.panel_text(0), "before");
  EXPECT_EQ(
      read_file(rig.data_file()),
      "0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n0.000\r\n");
}

// An upload needs all three conditions: Send_If_Changed on, contents that differ from the last
// load, and no connection error on screen.
TEST_F(DataFileTest, AChangedFileIsUploadedOnlyWhenEveryConditionHolds) {
  main().link_settings.send_if_changed = true;
  write_file(rig.data_file(), "1\r\n");
  main().load_data_file();
  EXPECT_EQ(uploads(), 1);
  main().load_data_file();  // the same contents again
  EXPECT_EQ(uploads(), 1);

  write_file(rig.data_file(), "2\r\n");
  // Contents loaded while the error is up are still taken as current, so the reload after it is
  // hidden sees no change and does not upload.
  rig->connection_error.show();  // a connection error is up: no upload, but the contents are taken
  main().load_data_file();
  rig->connection_error.hide();
  main().load_data_file();
  EXPECT_EQ(uploads(), 1);

  write_file(rig.data_file(), "3\r\n");
  main().link_settings.send_if_changed = false;
  main().load_data_file();
  EXPECT_EQ(uploads(), 1);
}

TEST_F(DataFileTest, TheFirstLoadAtStartUpNeverUploads) {
  // A separate rig is needed because the fixture has already started up; here Send_If_Changed is
  // on before the first load.
  tablo::testing::ProgramRig fresh;
  sim::TabloDevice device;
  fresh.ports.attach("COM3", device);
  write_file(fresh.ini_file(), "[Settings]\r\nSend_If_Changed=1\r\n");
  write_file(fresh.data_file(), "5\r\n");
  fresh.start_up();
  EXPECT_TRUE(device.received_lines().empty());
  EXPECT_EQ(fresh->main_window.price_rows[0].edit.text(), "500");
}

TEST_F(DataFileTest, AFailedSaveIsReportedAndTheValuesStay) {
  const std::string before = read_file(rig.data_file());
  {
    // Writes beyond 5 bytes fail only until this block closes.
    tablo::testing::FileSizeLimit full_disk(5);
    rig.services.run_guarded([&] {
      main().price_rows[0].edit.operator_key('7');
      main().price_rows[0].edit.operator_edit("7" + main().price_rows[0].edit.text(), 1);
    });
  }
  ASSERT_EQ(rig.services.standard_errors.size(), 1u);
  EXPECT_EQ(rig.services.standard_errors[0], "Unable to write to " + rig.data_file().string());
  EXPECT_EQ(main().price_rows[0].edit.text(), "700");
  // The edit and value_fields[1] both keep the typed value, even though it never reached the file.
  EXPECT_EQ(main().value_fields[1], "700");
  EXPECT_EQ(read_file(rig.data_file()), before);
}

TEST(DataFileLineTest, AValueLineIsDigitsWithAtMostOnePointAndBlanksAround) {
  for (const char* line : {"", "   ", "0", "1.5", " 1.5 ", "5.", ".5", "88888.", "0.000"})
    EXPECT_TRUE(is_value_line(line)) << '"' << line << '"';
  // The explicit length 4 keeps the embedded null byte inside the view; without it the view would
  // stop at "4".
  for (std::string_view line :
       {std::string_view("."), std::string_view("1.2.3"), std::string_view("abc"),
        std::string_view("4\0 5", 4), std::string_view("-1"), std::string_view("1,5"),
        std::string_view("\t1"), std::string_view("1 2"), std::string_view("1\r2"),
        std::string_view("\x80\x81")})
    EXPECT_FALSE(is_value_line(line)) << '"' << line << '"';
}

TEST_F(DataFileTest, ALineThatIsNoValueIsShownAndLoggedButNeverUploadedNorRewritten) {
  main().link_settings.send_if_changed = true;
  // The explicit length keeps the embedded null byte in the string.
  const std::string damaged = std::string("1.5\r\n4\0 5\r\n\x80\x81\r\n", 12) + "9\r\n";
  write_file(rig.data_file(), damaged);
  main().load_data_file();
  // The status bar names the first damaged line, and the log gets a line for each damaged line.
  EXPECT_EQ(main().status_bar.panel_text(0), "Damaged line 2 in Tablo_data.tbl");
  const auto& log = rig->settings_dialog.protocol_log.lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Damaged line 2 in Tablo_data.tbl"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Damaged line 3 in Tablo_data.tbl"), log.end());
  // A damaged file is neither uploaded, although Send_If_Changed is on, nor rewritten in its
  // normalised form, so the other program's text stays as it wrote it.
  EXPECT_EQ(uploads(), 0);
  EXPECT_EQ(read_file(rig.data_file()), damaged);
  EXPECT_EQ(main().price_rows[0].edit.text(), "1.50");

  // Once the other program writes a sound file, it goes out.
  write_file(rig.data_file(), "1.5\r\n4.5\r\n");
  main().load_data_file();
  EXPECT_EQ(main().status_bar.panel_text(0), "Loaded");
  EXPECT_EQ(uploads(), 1);
}

TEST_F(DataFileTest, ADamagedSlotIsMarkedAndTheWriteRefusesItUntilTheOperatorTypesIntoIt) {
  // The write button is only offered after a read.
  main().read_button.click();  // writing is offered after a read
  const std::string damaged = "1.5\r\n2\r\nabc\r\n4\r\n";
  write_file(rig.data_file(), damaged);
  main().load_data_file();
  // The damaged slot shows "000" and is the only one marked with a colour other than the window
  // colour.
  EXPECT_EQ(main().price_rows[2].edit.text(), "000");
  for (int slot = 1; slot <= 10; ++slot) {
    EXPECT_EQ(main().price_rows[slot - 1].edit.color() != controls::kColorWindow, slot == 3)
        << "slot " << slot;
  }

  const std::string refusal = "Row 3 holds a damaged line of Tablo_data.tbl: type its price";
  const long before = uploads();
  // The write is refused as a whole: no upload, a status text and one error box whose detail
  // quotes the line.
  main().write_button.click();
  EXPECT_EQ(uploads(), before);
  EXPECT_EQ(main().status_bar.panel_text(0), "Row 3: damaged line, type its price");
  EXPECT_EQ(rig.services.error_boxes, std::vector<std::string>{refusal});
  EXPECT_EQ(rig.services.error_box_details,
            std::vector<std::string>{"Line 3 of Tablo_data.tbl reads \"abc\""});
  EXPECT_EQ(read_file(rig.data_file()), damaged);

  // Typing into another row saves it, but the damaged line stays as the file had it: the next
  // start must find it damaged, not read its zeros as a price.
  main().price_rows[0].edit.set_caret(0);
  type(main().price_rows[0].edit, '7');
  EXPECT_TRUE(read_file(rig.data_file()).starts_with("71.5\r\n200\r\nabc\r\n400\r\n"));
  main().write_button.click();
  EXPECT_EQ(uploads(), before);

  // An unchecked row goes out as zeros whatever it shows.
  main().price_rows[2].check.set_checked(false);
  main().write_button.click();
  EXPECT_EQ(uploads(), before + 1);
  main().price_rows[2].check.set_checked(true);

  // Typing into the damaged row clears its mark and lets the save write its value in place of the
  // damaged line.
  main().price_rows[2].edit.set_caret(0);
  type(main().price_rows[2].edit, '5');
  EXPECT_EQ(main().price_rows[2].edit.color(), controls::kColorWindow);
  EXPECT_TRUE(read_file(rig.data_file()).starts_with("71.5\r\n200\r\n500\r\n"));
  main().write_button.click();
  EXPECT_EQ(uploads(), before + 2);
  EXPECT_EQ(main().status_bar.panel_text(0), "Sent OK");
}

TEST_F(DataFileTest, ADamagedSlotStaysMarkedUntilASoundFileEvenAcrossATestPattern) {
  main().read_button.click();
  // Whatever the file holds reaches a message only escaped.
  write_file(rig.data_file(), "1\r\n2\r\n\x1b]0;owned\x07\r\n");
  main().load_data_file();
  rig->test_dialog.show();
  // Picking a pattern fills every row with valid text, so it uploads and the mark disappears while
  // the dialog is open.
  rig->test_dialog.pattern.set_item_index(1);  // a pattern is no damaged line: it goes out
  EXPECT_EQ(uploads(), 1);
  EXPECT_EQ(main().price_rows[2].edit.color(), controls::kColorWindow);
  // Closing the dialog puts back the loaded values, the "000" and the mark with them, without
  // touching the file.
  rig->test_dialog.close_button.click();
  EXPECT_EQ(main().price_rows[2].edit.text(), "000");
  EXPECT_NE(main().price_rows[2].edit.color(), controls::kColorWindow);
  EXPECT_TRUE(read_file(rig.data_file()).starts_with("100\r\n200\r\n\x1b]0;owned\x07\r\n"));
  main().write_button.click();
  EXPECT_EQ(uploads(), 1);
  ASSERT_EQ(rig.services.error_box_details.size(), 1u);
  // The escape character from the file does not reach the error detail, but its readable text
  // does.
  EXPECT_EQ(rig.services.error_box_details[0].find('\x1b'), std::string::npos);
  EXPECT_NE(rig.services.error_box_details[0].find("owned"), std::string::npos);

  // Only a file whose lines are all values clears the mark; after that the write goes out.
  write_file(rig.data_file(), "1\r\n2\r\n3\r\n");
  main().load_data_file();
  EXPECT_EQ(main().price_rows[2].edit.color(), controls::kColorWindow);
  main().write_button.click();
  EXPECT_EQ(uploads(), 2);
  EXPECT_EQ(main().status_bar.panel_text(0), "Sent OK");
}

TEST_F(DataFileTest, AFolderThatCannotBeWrittenStillLoadsEveryValueAndSaysSoOnce) {
  write_file(rig.data_file(), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n1.25\r\n");
  {
    // Writes beyond 5 bytes fail only while this load runs.
    tablo::testing::FileSizeLimit full_disk(5);
    main().load_data_file();
  }
  // The write failure does not stop the load: every slot gets its value, one error is reported and
  // the status still says "Loaded".
  EXPECT_EQ(edits(), (std::vector<std::string>{"100", "200", "300", "400", "500", "600", "700",
                                               "800", "900", "1.25"}));
  EXPECT_EQ(rig.services.standard_errors,
            (std::vector<std::string>{"Unable to write to " + rig.data_file().string()}));
  EXPECT_EQ(main().status_bar.panel_text(0), "Loaded");
}

TEST_F(DataFileTest, ASaveOfWhatTheFileHoldsLeavesItUntouched) {
  // set_text already saves, so the explicit save below finds the file holding exactly what the
  // rows show.
  main().price_rows[0].edit.set_text("4.56");
  // The file's inode tells a replaced file from an untouched one.
  const auto inode = [this] {
    struct stat info {};
    ::stat(rig.data_file().c_str(), &info);
    return info.st_ino;
  };
  const auto before = inode();
  {
    // Nothing is written, so not even a full disk can fail it.
    tablo::testing::FileSizeLimit full_disk(5);
    main().save_data_file();
  }
  EXPECT_TRUE(rig.services.standard_errors.empty());
  EXPECT_EQ(inode(), before);
  main().price_rows[0].edit.set_text("4.57");
  // A change gets a new inode, so the save replaces the file rather than writing into it.
  EXPECT_NE(inode(), before);  // a change replaces the file
  EXPECT_TRUE(read_file(rig.data_file()).starts_with("4.57\r\n"));
}

TEST_F(DataFileTest, ShowingTheFileOpensItInTheViewerWithoutWaiting) {
  // The viewer gets the file's path and the call returns without waiting for it.
  main().show_data_file();
  EXPECT_EQ(rig.services.viewer_files, (std::vector<std::filesystem::path>{rig.data_file()}));
  std::filesystem::remove(rig.data_file());
  // With the file gone the settings dialog opens instead, as on a load.
  main().show_data_file();
  EXPECT_EQ(rig.services.modal_windows, (std::vector<std::string>{"Settings"}));
}

}  // namespace
}  // namespace tablo::app
