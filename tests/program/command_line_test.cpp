// The pure parts of the scripted front: where the program keeps its files, the command line, the
// exit code of a status, and the JSON it prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/program_dir.h"
#include "program/command_line.h"
#include "program/headless.h"
#include "tests/support/program_dir.h"

namespace tablo::app {
namespace {

// One choose_program_dir case: a description, the inputs given positionally, and the folder
// expected.
struct DirCase {
  const char* name;
  ProgramDirInputs inputs;
  const char* expected;
};

// The rows show the rule. An explicit folder wins. Next comes the program's own folder when it is
// writable and not under /usr (a folder like /usrx does not count). Otherwise the result is
// tablo-uploader under an absolute XDG_DATA_HOME, or under HOME/.local/share. With none of these
// the result is empty.
TEST(ProgramDirTest, ChoosesTheFolderByTheRule) {
  const DirCase cases[] = {
      {"--dir wins over a writable program folder",
       {"/srv/tablo", "/opt/t", true, "/x", "/home/u"},
       "/srv/tablo"},
      {"a writable program folder", {"", "/opt/t", true, "/x", "/home/u"}, "/opt/t"},
      {"installed: XDG_DATA_HOME", {"", "/usr/bin", false, "/x", "/home/u"}, "/x/tablo-uploader"},
      {"installed: default under HOME",
       {"", "/usr/bin", false, "", "/home/u"},
       "/home/u/.local/share/tablo-uploader"},
      {"a relative XDG_DATA_HOME is ignored",
       {"", "/usr/bin", false, "rel", "/home/u"},
       "/home/u/.local/share/tablo-uploader"},
      {"no program file known", {"", "", true, "/x", "/home/u"}, "/x/tablo-uploader"},
      // Root may write the system's folders; an installed program keeps out of them all the same.
      {"installed, run as root",
       {"", "/usr/bin", true, "", "/root"},
       "/root/.local/share/tablo-uploader"},
      {"installed under /usr/local",
       {"", "/usr/local/bin/", true, "/x", "/root"},
       "/x/tablo-uploader"},
      {"a folder that only starts like /usr", {"", "/usrx/t", true, "/x", "/h"}, "/usrx/t"},
      {"nothing to go by", {"", "/usr/bin", false, "", ""}, ""},
  };
  for (const DirCase& c : cases)
    EXPECT_EQ(choose_program_dir(c.inputs), std::filesystem::path(c.expected)) << c.name;
}

// prepare_program_dir creates missing parents, a/b here, and returns a writable folder. When a
// regular file stands where the folder should be, it returns nothing and names the path in error.
TEST(ProgramDirTest, PreparingCreatesTheFolderOrSaysWhyNot) {
  tablo::testing::ProgramDir scratch;
  std::string error;
  ProgramDirInputs inputs;
  inputs.explicit_dir = scratch.path() / "a" / "b";
  const auto made = prepare_program_dir(inputs, error);
  ASSERT_TRUE(made) << error;
  EXPECT_TRUE(std::filesystem::is_directory(*made));
  EXPECT_TRUE(folder_writable(*made));

  // A file where the folder should be.
  inputs.explicit_dir = scratch.path() / "file";
  // The scratch folder is created first so the file can be made inside it.
  std::filesystem::create_directories(scratch.path());
  {
    std::FILE* f = std::fopen(inputs.explicit_dir.c_str(), "w");
    std::fclose(f);
  }
  EXPECT_FALSE(prepare_program_dir(inputs, error));
  EXPECT_NE(error.find(inputs.explicit_dir.string()), std::string::npos) << error;
}

// Worked rows: 'com4' after --port becomes 'COM4', '--' makes '-odd name' the file, and --help
// wins over --read. Digits must be whole numbers from 1 to 5, so '0', '6' and '3x' are refused. A
// control character in an argument appears escaped, as \x1b, in the message.
TEST(CommandLineTest, ParsesTheScriptedModesAndRefusesWhatDoesNotFit) {
  struct Case {
    std::vector<std::string> arguments;
    CommandLine::Mode mode;
    std::string file, port, dir;
    bool json;
    std::string error;  // a part of the one-line error; empty when none
  };
  using M = CommandLine::Mode;
  const Case cases[] = {
      {{"p"}, M::Window, "", "", "", false, ""},
      {{"p", "--dir", "/d"}, M::Window, "", "", "/d", false, ""},
      {{"p", "--dir=/d"}, M::Window, "", "", "/d", false, ""},
      {{"p", "--send"}, M::Send, "", "", "", false, ""},
      {{"p", "--send", "f.tbl", "--json"}, M::Send, "f.tbl", "", "", true, ""},
      {{"p", "--json", "--send", "f.tbl"}, M::Send, "f.tbl", "", "", true, ""},
      {{"p", "--send", "--port", "COM4"}, M::Send, "", "COM4", "", false, ""},
      {{"p", "--send", "--port", "com4"}, M::Send, "", "COM4", "", false, ""},
      {{"p", "--send", "--", "-odd name"}, M::Send, "-odd name", "", "", false, ""},
      {{"p", "--read", "--port", "/dev/ttyUSB0", "--dir", "/d"},
       M::Read,
       "",
       "/dev/ttyUSB0",
       "/d",
       false,
       ""},
      {{"p", "--list-ports", "--probe"}, M::ListPorts, "", "", "", false, ""},
      {{"p", "--help", "--read"}, M::Help, "", "", "", false, ""},
      {{"p", "-h"}, M::Help, "", "", "", false, ""},
      {{"p", "--version"}, M::Version, "", "", "", false, ""},
      {{"p", "--history"}, M::History, "", "", "", false, ""},
      {{"p", "--history", "--since", "2024-02-29", "--json", "--dir", "/d"},
       M::History,
       "",
       "",
       "/d",
       true,
       ""},
      // Refused, each naming what is wrong.
      {{"p", "--send", "--read"}, M::Window, "", "", "", false, "exclude each other"},
      {{"p", "--read", "--list-ports"}, M::Window, "", "", "", false, "exclude each other"},
      {{"p", "--read", "--port"}, M::Window, "", "", "", false, "missing value after '--port'"},
      {{"p", "--read", "--bogus"}, M::Window, "", "", "", false, "unknown option --bogus"},
      {{"p", "-x"}, M::Window, "", "", "", false, "unknown option -x"},
      {{"p", "-V"}, M::Window, "", "", "", false, "unknown option -V"},
      {{"p", "bogus"}, M::Window, "", "", "", false, "unexpected argument bogus"},
      {{"p", "--read", "stray"}, M::Window, "", "", "", false, "unexpected argument stray"},
      {{"p", "--send", "a", "b"}, M::Window, "", "", "", false, "unexpected argument b"},
      {{"p", "--json"}, M::Window, "", "", "", false, "--json goes with --send, --read"},
      {{"p", "--verbose"}, M::Window, "", "", "", false, "--verbose goes with"},
      {{"p", "--port", "COM3"}, M::Window, "", "", "", false, "--port goes with --send or --read"},
      {{"p", "--list-ports", "--port", "COM3"}, M::Window, "", "", "", false, "--port goes with"},
      {{"p", "--read", "--probe"}, M::Window, "", "", "", false, "--probe goes with --list-ports"},
      {{"p", "--send", "--digits", "6"}, M::Window, "", "", "", false, "from 1 to 5, not \"6\""},
      {{"p", "--send", "--digits", "0"}, M::Window, "", "", "", false, "from 1 to 5"},
      {{"p", "--send", "--digits", "3x"}, M::Window, "", "", "", false, "from 1 to 5"},
      {{"p", "--read", "\x1b[2Jx"}, M::Window, "", "", "", false, "argument \\x1b[2Jx"},
      {{"p", "--history", "--read"}, M::Window, "", "", "", false, "exclude each other"},
      {{"p", "--history", "--csv", "--json"}, M::Window, "", "", "", false, "exclude each other"},
      {{"p", "--history", "--port", "COM3"}, M::Window, "", "", "", false, "--port goes with"},
      {{"p", "--history", "--verbose"}, M::Window, "", "", "", false, "--verbose goes with"},
      {{"p", "--history", "x"}, M::Window, "", "", "", false, "unexpected argument x"},
      {{"p", "--read", "--since", "2026-01-01"}, M::Window, "", "", "", false, "--since goes"},
      {{"p", "--csv"}, M::Window, "", "", "", false, "--csv goes with --history"},
      {{"p", "--history", "--since", "2023-02-29"}, M::Window, "", "", "", false, "YYYY-MM-DD"},
      {{"p", "--history", "--since", "2026-1-01"}, M::Window, "", "", "", false, "YYYY-MM-DD"},
      {{"p", "--history", "--since", "yesterday"}, M::Window, "", "", "", false, "YYYY-MM-DD"},
  };
  // The first argument is the program name. Rows with an error part check only the error text; the
  // others check every parsed field.
  for (const Case& c : cases) {
    const CommandLine command = parse_command_line(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments)
      shown += argument + " ";
    if (!c.error.empty()) {
      EXPECT_NE(command.error.find(c.error), std::string::npos) << shown << command.error;
      // Every refusal must fit on one line and end by pointing to --help.
      EXPECT_TRUE(command.error.ends_with("; see --help")) << command.error;
      EXPECT_EQ(command.error.find('\n'), std::string::npos) << command.error;
      continue;
    }
    EXPECT_EQ(command.error, "") << shown;
    EXPECT_EQ(command.mode, c.mode) << shown;
    EXPECT_EQ(command.file, c.file) << shown;
    EXPECT_EQ(command.port, c.port) << shown;
    EXPECT_EQ(command.dir, c.dir) << shown;
    EXPECT_EQ(command.json, c.json) << shown;
  }
}

// The '=' form of --since is accepted, and the day is kept as given. --csv is off unless asked.
TEST(CommandLineTest, TheHistorysDayAndFormatReachItsRun) {
  const CommandLine csv = parse_command_line({"p", "--history", "--csv", "--since=2026-12-01"});
  EXPECT_EQ(csv.error, "");
  EXPECT_TRUE(csv.csv);
  EXPECT_EQ(csv.since, "2026-12-01");
  EXPECT_FALSE(parse_command_line({"p", "--history"}).csv);
}

// digits stays unset when not given. '-platform offscreen' raises no error and reaches
// toolkit_arguments with the program name first, even though '-x' alone is refused.
TEST(CommandLineTest, DigitsVerboseAndTheToolkitsPlatformReachTheirRun) {
  const CommandLine send = parse_command_line({"p", "--send", "--digits", "5", "--verbose"});
  EXPECT_EQ(send.digits, 5);
  EXPECT_TRUE(send.verbose);
  EXPECT_EQ(parse_command_line({"p", "--read"}).digits, std::nullopt);
  const CommandLine window = parse_command_line({"p", "-platform", "offscreen"});
  EXPECT_EQ(window.error, "");
  EXPECT_EQ(window.toolkit_arguments, (std::vector<std::string>{"p", "-platform", "offscreen"}));
}

// Success means the outcome fits the kind: Verified for a write, ReadOk for a read. A success of
// the other kind is a data error. NoTablo and ConnectionError get their own codes for either kind,
// and a write with DamagedSlot gives the usage code.
TEST(CommandLineTest, OnlyTheSuccessOfWhatWasAskedIsSuccess) {
  using Kind = ExchangeKind;
  using Outcome = ExchangeOutcome;
  struct Row {
    Kind kind;
    Outcome outcome;
    int exit_code;
  };
  const Row rows[] = {
      {Kind::Write, Outcome::Verified, kExitOk},
      {Kind::Read, Outcome::ReadOk, kExitOk},
      // A read that went well is no upload that went well.
      {Kind::Write, Outcome::ReadOk, kExitDataError},
      {Kind::Read, Outcome::Verified, kExitDataError},
      {Kind::Write, Outcome::SettingsTaken, kExitDataError},
      {Kind::Write, Outcome::NoTablo, kExitNoTablo},
      {Kind::Read, Outcome::NoTablo, kExitNoTablo},
      {Kind::Write, Outcome::ConnectionError, kExitConnection},
      {Kind::Read, Outcome::ConnectionError, kExitConnection},
      {Kind::Write, Outcome::DataError, kExitDataError},
      {Kind::Read, Outcome::DataError, kExitDataError},
      {Kind::Read, Outcome::NotSent, kExitDataError},
      {Kind::Read, Outcome::OneWayLink, kExitDataError},
      {Kind::Write, Outcome::DamagedSlot, kExitUsage},
  };
  for (const Row& row : rows) {
    ExchangeResult result;
    result.kind = row.kind;
    result.outcome = row.outcome;
    // Kind and outcome are printed as numbers so a failing row can be found.
    EXPECT_EQ(exit_code_for(result), row.exit_code)
        << static_cast<int>(row.kind) << " " << static_cast<int>(row.outcome);
  }
}

}  // namespace
}  // namespace tablo::app
