#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tablo::app {

// The exit codes of a scripted run.
enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 2,       // a wrong command line, or a file that cannot be used
  kExitNoTablo = 3,     // no tablo found, or the port cannot be opened
  kExitConnection = 4,  // no answer, or an answer with a bad checksum
  kExitDataError = 5,   // "ERROR", a malformed reply, or values that did not stay
};

struct CommandLine {
  enum class Mode { Window, Send, Read, Help };
  Mode mode = Mode::Window;
  std::string file;  // --send FILE; empty for the data file
  std::string port;  // --port
  std::string dir;   // --dir
  bool json = false;
  std::string error;  // a usage error; the run ends with kExitUsage
  // What the window's toolkit gets: the program name and whatever is not ours.
  std::vector<std::string> toolkit_arguments;
};

CommandLine Parse_Command_Line(const std::vector<std::string>& arguments);

extern const char* const kUsage;

// The exit code for the status text the main window's status bar shows after the operation;
// `success` is the one text that means it worked ("Sent OK" or "Reading Ok").
int Exit_Code_For_Status(std::string_view status, std::string_view success);

// Runs --send or --read on the same windows' models as the window, without a display. Writes
// the result to standard output and errors to standard error; returns the exit code.
int Run_Headless(const CommandLine& command, const std::filesystem::path& executable);

}  // namespace tablo::app
