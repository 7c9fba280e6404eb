// The per-user program folder of a program that cannot write its own folder: made once, with
// copies of the files that lie beside the program.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program_dir.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"

namespace tablo::app {
namespace {

using tablo::testing::read_file;
using tablo::testing::write_file;

constexpr const char* kIni = "[Settings]\r\nPort=COM5\r\n";
constexpr const char* kPrices = "1.23\r\n4.56\r\n";
constexpr const char* kSchedule = "01.01 08:00 20:00\r\n";

// What the action writes to standard error. A pipe, so that a limit on file sizes spares it.
std::string standard_error_of(const std::function<void()>& action) {
  int ends[2];
  if (::pipe(ends) != 0)
    throw std::runtime_error("pipe failed");
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(ends[1], STDERR_FILENO);
  ::close(ends[1]);
  action();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  return text;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PerUserFolderTest : public ::testing::Test {
 protected:
  PerUserFolderTest() {
    std::filesystem::create_directories(program());
    write_file(program() / "Universal_tablo.ini", kIni);
    write_file(program() / "Tablo_data.tbl", kPrices);
    write_file(program() / "Shedule.shd", kSchedule);
    write_file(program() / "notes.txt", "not ours");
    inputs.executable_dir = program();
    inputs.executable_dir_writable = false;
    inputs.xdg_data_home = (scratch.path() / "data").string();
  }

  std::filesystem::path program() const { return scratch.path() / "share"; }
  std::filesystem::path user_folder() const { return scratch.path() / "data" / "tablo-uploader"; }

  std::filesystem::path prepare() {
    std::string error;
    const auto folder = prepare_program_dir(inputs, error);
    if (!folder)
      ADD_FAILURE() << error;
    return folder.value_or(std::filesystem::path());
  }

  tablo::testing::ProgramDir scratch;
  ProgramDirInputs inputs;
};

TEST_F(PerUserFolderTest, AFolderBeingMadeStartsWithCopiesOfTheFilesBesideTheProgram) {
  ASSERT_EQ(prepare(), user_folder());
  EXPECT_EQ(names_in(user_folder()),
            (std::vector<std::string>{"Shedule.shd", "Tablo_data.tbl", "Universal_tablo.ini"}));
  EXPECT_EQ(read_file(user_folder() / "Universal_tablo.ini"), kIni);
  EXPECT_EQ(read_file(user_folder() / "Tablo_data.tbl"), kPrices);
  EXPECT_EQ(read_file(user_folder() / "Shedule.shd"), kSchedule);

  // Once made, the folder is the operator's: nothing is copied again, nothing overwritten.
  write_file(program() / "Tablo_data.tbl", "9.99\r\n");
  write_file(user_folder() / "Universal_tablo.ini", "[Settings]\r\n");
  std::filesystem::remove(user_folder() / "Shedule.shd");
  ASSERT_EQ(prepare(), user_folder());
  EXPECT_EQ(read_file(user_folder() / "Tablo_data.tbl"), kPrices);
  EXPECT_EQ(read_file(user_folder() / "Universal_tablo.ini"), "[Settings]\r\n");
  EXPECT_FALSE(std::filesystem::exists(user_folder() / "Shedule.shd"));
}

TEST_F(PerUserFolderTest, OnlyAPerUserFolderGetsCopies) {
  // A folder named with --dir is the operator's choice, empty or not.
  inputs.explicit_dir = scratch.path() / "chosen";
  EXPECT_EQ(prepare(), inputs.explicit_dir);
  EXPECT_TRUE(names_in(inputs.explicit_dir).empty());
  // A program folder that can be written is used as it is.
  inputs.explicit_dir.clear();
  inputs.executable_dir_writable = true;
  EXPECT_EQ(prepare(), program());
  EXPECT_FALSE(std::filesystem::exists(user_folder()));
}

TEST_F(PerUserFolderTest, ACopyThatFailsIsReportedLeavesNoPartOfAFileAndTheStartGoesOn) {
  write_file(program() / "Tablo_data.tbl", std::string(200, '1'));
  std::filesystem::path folder;
  const std::string said = standard_error_of([&] {
    // Room for the small files only, as on a disk that fills up.
    const tablo::testing::FileSizeLimit full_disk(64);
    folder = prepare();
  });
  ASSERT_EQ(folder, user_folder());
  EXPECT_NE(said.find("tablo-uploader: cannot copy " + (program() / "Tablo_data.tbl").string()),
            std::string::npos)
      << said;
  EXPECT_EQ(names_in(user_folder()),
            (std::vector<std::string>{"Shedule.shd", "Universal_tablo.ini"}));
}

}  // namespace
}  // namespace tablo::app
