#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tablo::app {

// What the command line asks for. Plain values, so that the scripted run sees no toolkit.
struct CommandLine {
  enum class Mode {
    Window,
    Send,
    Read,
    ListPorts,
    History,
    Help,
    Version,
  };
  Mode mode = Mode::Window;
  std::string file;           // --send FILE; empty for the data file
  std::string port;           // --port, COM names in capitals
  std::string dir;            // --dir
  std::optional<int> digits;  // --digits, the board's digit count for this run
  bool json = false;
  bool verbose = false;  // the window's status texts and messages on standard error
  bool probe = false;    // --list-ports: ask each port "WHO="
  bool csv = false;      // --history: comma-separated, with a header row
  std::string since;     // --history: "YYYY-MM-DD", a day that exists; empty for all
  std::string error;     // a usage error, in one line; the run ends with kExitUsage
  // What the window's toolkit gets: the program name and the toolkit options we pass on.
  std::vector<std::string> toolkit_arguments;
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);

extern const char* const kUsage;
extern const char* const kVersionText;  // "tablo-uploader <version>"

}  // namespace tablo::app
