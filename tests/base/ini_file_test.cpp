/*
 * Checks base::IniFile, which reads settings from an INI file, edits them in memory and saves them
 * with update_file. Each test gets its own ProgramDir, and with() writes the given contents to
 * disk before loading them, so the file exists afterwards. The reading tests cover defaults,
 * integer and boolean parsing, and damaged input. The writing tests cover keeping lines and
 * sections the code did not touch, saving with CRLF line ends, and failures that throw
 * base::FileError while leaving the old file whole.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"

namespace tablo::app {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

class IniFileTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir.path() / "Universal_tablo.ini"; }
  // Writes the contents to the fixture's path and loads them from disk, so the file exists
  // afterwards.
  base::IniFile with(const std::string& contents) {
    write_file(file(), contents);
    return base::IniFile(file());
  }
  tablo::testing::ProgramDir dir;
};

// Reading a missing file returns the defaults given and leaves nothing on disk.
TEST_F(IniFileTest, AMissingFileReadsAsDefaultsAndIsNotCreatedByReading) {
  base::IniFile ini(file());
  EXPECT_EQ(ini.read_string("Settings", "Port_Number", "COM1"), "COM1");
  EXPECT_EQ(ini.read_integer("Settings", "Attempts", 1), 1);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(IniFileTest, ValuesReadAsTheProfileFunctionsReadThem) {
  // Key names and values are trimmed, so "  attempts  =  3  " reads as 3. Section and key names
  // compare without regard to case. Surrounding double quotes are dropped from strings, and
  // read_bool treats 2 as true and 0 as false.
  base::IniFile ini = with(
      "[Settings]\r\n"
      "Port_Number=\r\n"
      "  attempts  =  3  \r\n"
      "Hex=0x1F\r\n"
      "HexUpper=0X10\r\n"
      "AllOnes=0xFFFFFFFF\r\n"
      "Negative=-5\r\n"
      "Text=abc\r\n"
      "Partly=12abc\r\n"
      "Quoted=\"a b\"\r\n"
      "Two=2\r\n"
      "Zero=0\r\n"
      "[Tablo]\n"  // a bare LF line end is read too
      "Name_1=PREMIUM\n");
  // A key with an empty value is present: read_string gives "", but read_integer falls back to its
  // default.
  EXPECT_TRUE(ini.has_key("Settings", "Port_Number"));
  EXPECT_EQ(ini.read_string("Settings", "Port_Number", "COM1"), "");  // present but empty
  EXPECT_EQ(ini.read_integer("SETTINGS", "Attempts", 1), 3);          // names ignore case
  EXPECT_EQ(ini.read_integer("Settings", "Hex", 0), 31);
  EXPECT_EQ(ini.read_integer("Settings", "HexUpper", 0), 16);
  // Integers take a 0x or 0X hex prefix, and 0xFFFFFFFF comes back as -1. Trailing letters, as in
  // "12abc", make the whole value no integer, so the default is returned.
  EXPECT_EQ(ini.read_integer("Settings", "AllOnes", 0), -1);
  EXPECT_EQ(ini.read_integer("Settings", "Negative", 0), -5);
  EXPECT_EQ(ini.read_integer("Settings", "Text", 7), 7);
  EXPECT_EQ(ini.read_integer("Settings", "Partly", 7), 7);
  EXPECT_EQ(ini.read_integer("Settings", "Port_Number", 7), 7);  // empty is not an integer
  EXPECT_EQ(ini.read_string("Settings", "Quoted", ""), "a b");
  EXPECT_TRUE(ini.read_bool("Settings", "Two", false));
  EXPECT_FALSE(ini.read_bool("Settings", "Zero", true));
  EXPECT_TRUE(ini.read_bool("Settings", "Text", true));
  EXPECT_EQ(ini.read_string("Tablo", "Name_1", ""), "PREMIUM");
  EXPECT_EQ(ini.read_string("Tablo", "Attempts", "none"), "none");  // keys belong to their section
}

// from_text parses contents without touching disk, and its text() equals what loading the same
// contents from the file gives.
TEST_F(IniFileTest, TextReadsAsTheSameFileWouldAndSavesToItsPath) {
  const std::string contents = "[Settings]\r\nAttempts=0x10\r\n[Tablo]\nName_1=PREMIUM\n";
  const base::IniFile from_text = base::IniFile::from_text(file(), contents);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(from_text.text(), with(contents).text());
  EXPECT_EQ(from_text.read_integer("Settings", "Attempts", 0), 16);
  EXPECT_EQ(from_text.read_string("Tablo", "Name_1", ""), "PREMIUM");
  // The comparison above left a file on disk; removing it makes update_file create the file
  // itself.
  std::filesystem::remove(file());
  from_text.update_file();
  // Saved lines end with CRLF even where the source text used a bare LF.
  EXPECT_EQ(read_file(file()), "[Settings]\r\nAttempts=0x10\r\n[Tablo]\r\nName_1=PREMIUM\r\n");
}

// A 5000-character value reads back as its first 2047 characters.
TEST_F(IniFileTest, ALongValueIsCutTo2047Characters) {
  base::IniFile ini = with("[Tablo]\r\nName_1=" + std::string(5000, 'N') + "\r\n");
  EXPECT_EQ(ini.read_string("Tablo", "Name_1", "").size(), 2047u);
}

TEST_F(IniFileTest, WritingKeepsWhatItDoesNotOwnAndErasesOnlyTheNamedSection) {
  base::IniFile ini = with(
      "; hand-written note\r\n"
      "[Settings]\r\n"
      "Port_Number=COM4\r\n"
      "Old_Key=1\r\n"
      "\r\n"
      "[Controller]\r\n"
      "Morning_Time=08:00:00\r\n"
      "Extra=kept\r\n"
      "[Mine]\r\n"
      "x=y\r\n");
  // erase_section drops [Settings] together with Old_Key and the blank line after it. Writing into
  // a section that no longer exists appends it at the end, after [Mine], while the comment line at
  // the top stays.
  ini.erase_section("Settings");
  ini.write_string("Settings", "Port_Number", "COM5");
  ini.write_integer("Settings", "Attempts", 3);
  // An existing key changes in place, and a new key goes to the end of its section; write_bool
  // writes 1.
  ini.write_string("Controller", "Morning_Time", "07:30:00");
  ini.write_bool("Controller", "Flag", true);
  EXPECT_EQ(ini.text(),
            "; hand-written note\r\n"
            "[Controller]\r\n"
            "Morning_Time=07:30:00\r\n"
            "Extra=kept\r\n"
            "Flag=1\r\n"
            "[Mine]\r\n"
            "x=y\r\n"
            "[Settings]\r\n"
            "Port_Number=COM5\r\n"
            "Attempts=3\r\n");
}

TEST_F(IniFileTest, ADamagedFileStillReadsWhatItCanAndNeverFails) {
  // The explicit length keeps the embedded zero byte. A header missing its ']', a key with no name
  // and a line without '=' are passed over.
  base::IniFile ini =
      with(std::string("\x00\xff\xfe garbage\r\n[Settings\r\n=orphan\r\n[Settings]\r\n", 45) +
           "no equals sign\r\nAttempts=4\r\n[Settings]\r\nAttempts=9\r\n");
  EXPECT_EQ(ini.read_integer("Settings", "Attempts", 1), 4);  // the first copy wins
  ini.erase_section("Settings");
  // Both [Settings] copies go, since the second copy's Attempts=9 would otherwise still be found.
  EXPECT_FALSE(ini.has_key("Settings", "Attempts"));
}

TEST_F(IniFileTest, SavingReplacesTheFileAndReadsBackTheSame) {
  base::IniFile ini(file());
  ini.write_string("Tablo", "Name_1", "ბენზინი");  // UTF-8 on disk
  ini.write_integer("Tablo", "Products", 10);
  ini.update_file();
  EXPECT_EQ(read_file(file()), "[Tablo]\r\nName_1=ბენზინი\r\nProducts=10\r\n");
  // A freshly loaded IniFile reads the UTF-8 value back unchanged.
  EXPECT_EQ(base::IniFile(file()).read_string("Tablo", "Name_1", ""), "ბენზინი");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(IniFileTest, AFailedSaveNamesTheFileAndLeavesTheOldOneWhole) {
  const std::string old_contents = "[Settings]\r\nPort_Number=COM4\r\n";
  base::IniFile ini = with(old_contents);
  ini.write_string("Tablo", "Name_1", std::string(4000, 'N'));
  {
    // The size limit lasts only for this block, so the old file is read back below without it.
    tablo::testing::FileSizeLimit full_disk(100);
    try {
      ini.update_file();
      FAIL() << "the save should fail";
    } catch (const base::FileError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + file().string());
    }
  }
  EXPECT_EQ(read_file(file()), old_contents);
  // The failed save leaves no temporary file behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenIsReportedNotIgnored) {
  // The parent folder does not exist, so update_file must throw rather than return quietly.
  base::IniFile ini(dir.path() / "no-such-folder" / "Universal_tablo.ini");
  ini.write_bool("Settings", "Auto_Load", false);
  EXPECT_THROW(ini.update_file(), base::FileError);
}

}  // namespace
}  // namespace tablo::app
