// The pure parts of the scripted front: where the program keeps its files, the command line, the
// exit code of a status, and the JSON it prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/program_dir.h"
#include "program/headless.h"
#include "program/json_writer.h"
#include "tests/support/program_dir.h"

namespace tablo::app {
namespace {

struct DirCase {
  const char* name;
  ProgramDirInputs inputs;
  const char* expected;
};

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
      {"nothing to go by", {"", "/usr/bin", false, "", ""}, ""},
  };
  for (const DirCase& c : cases)
    EXPECT_EQ(Choose_Program_Dir(c.inputs), std::filesystem::path(c.expected)) << c.name;
}

TEST(ProgramDirTest, PreparingCreatesTheFolderOrSaysWhyNot) {
  tablo::testing::ProgramDir scratch;
  std::string error;
  ProgramDirInputs inputs;
  inputs.explicit_dir = scratch.path() / "a" / "b";
  const auto made = Prepare_Program_Dir(inputs, error);
  ASSERT_TRUE(made) << error;
  EXPECT_TRUE(std::filesystem::is_directory(*made));
  EXPECT_TRUE(Folder_Writable(*made));

  // A file where the folder should be.
  inputs.explicit_dir = scratch.path() / "file";
  std::filesystem::create_directories(scratch.path());
  {
    std::FILE* f = std::fopen(inputs.explicit_dir.c_str(), "w");
    std::fclose(f);
  }
  EXPECT_FALSE(Prepare_Program_Dir(inputs, error));
  EXPECT_NE(error.find(inputs.explicit_dir.string()), std::string::npos) << error;
}

TEST(CommandLineTest, ParsesTheScriptedModesAndRefusesWhatDoesNotFit) {
  struct Case {
    std::vector<std::string> arguments;
    CommandLine::Mode mode;
    std::string file, port, dir;
    bool json;
    bool error;
  };
  using M = CommandLine::Mode;
  const Case cases[] = {
      {{"p"}, M::Window, "", "", "", false, false},
      {{"p", "--dir", "/d"}, M::Window, "", "", "/d", false, false},
      {{"p", "--send"}, M::Send, "", "", "", false, false},
      {{"p", "--send", "f.tbl", "--json"}, M::Send, "f.tbl", "", "", true, false},
      {{"p", "--send", "--port", "COM4"}, M::Send, "", "COM4", "", false, false},
      {{"p", "--read", "--port", "/dev/ttyUSB0", "--dir", "/d"},
       M::Read,
       "",
       "/dev/ttyUSB0",
       "/d",
       false,
       false},
      {{"p", "--send", "--read"}, M::Read, "", "", "", false, true},
      {{"p", "--read", "--port"}, M::Read, "", "", "", false, true},
      {{"p", "--read", "--bogus"}, M::Read, "", "", "", false, true},
      {{"p", "--read", "stray"}, M::Read, "", "", "", false, true},
      {{"p", "--json"}, M::Window, "", "", "", true, true},
      {{"p", "--help"}, M::Help, "", "", "", false, false},
  };
  for (const Case& c : cases) {
    const CommandLine command = Parse_Command_Line(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments)
      shown += argument + " ";
    EXPECT_EQ(!command.error.empty(), c.error) << shown << command.error;
    if (c.error)
      continue;
    EXPECT_EQ(command.mode, c.mode) << shown;
    EXPECT_EQ(command.file, c.file) << shown;
    EXPECT_EQ(command.port, c.port) << shown;
    EXPECT_EQ(command.dir, c.dir) << shown;
    EXPECT_EQ(command.json, c.json) << shown;
  }
}

TEST(CommandLineTest, OnlyTheSuccessTextIsSuccess) {
  EXPECT_EQ(Exit_Code_For_Status("Sent OK", "Sent OK"), kExitOk);
  // A read that went well is no upload that went well.
  EXPECT_EQ(Exit_Code_For_Status("Reading Ok", "Sent OK"), kExitDataError);
  EXPECT_EQ(Exit_Code_For_Status("No transport device", "Sent OK"), kExitNoTablo);
  for (const char* status : {"Connection error", "Connection error, setting was not made",
                             "Connection error, data loaded from file"})
    EXPECT_EQ(Exit_Code_For_Status(status, "Reading Ok"), kExitConnection) << status;
  EXPECT_EQ(Exit_Code_For_Status("Data error", "Sent OK"), kExitDataError);
  EXPECT_EQ(Exit_Code_For_Status("", "Reading Ok"), kExitDataError);
}

TEST(JsonWriterTest, EscapesWhatMustBeEscapedAndKeepsTheStructure) {
  JsonWriter json;
  json.begin_object();
  json.key("s").value(std::string_view("a\"b\\c\n\x01\x7f"));
  json.key("utf8").value("ჩაწერა");
  json.key("bad").value(
      std::string_view("x\xff"
                       "y\xc3"));
  json.key("list")
      .begin_array()
      .value(1)
      .value(true)
      .null()
      .begin_object()
      .end_object()
      .end_array();
  json.key("empty").begin_array().end_array();
  json.end_object();
  EXPECT_EQ(json.text(),
            "{\"s\":\"a\\\"b\\\\c\\n\\u0001\\u007f\",\"utf8\":\"ჩაწერა\","
            "\"bad\":\"x\\ufffdy\\ufffd\",\"list\":[1,true,null,{}],\"empty\":[]}");
}

}  // namespace
}  // namespace tablo::app
