// One executable, two fronts on the same windows' models: the window, and the scripted --send,
// --read and --list-ports, which must run where there is no display (so no Qt application is made
// for them).

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_dir.h"
#include "base/text.h"
#include "program/command_line.h"
#include "program/gui_main.h"
#include "program/headless.h"

int main(int argc, char** argv) {
  using tablo::app::CommandLine;
  const CommandLine command =
      tablo::app::parse_command_line(std::vector<std::string>(argv, argv + argc));
  if (!command.error.empty())
    return tablo::app::report_usage_error(command);
  if (command.mode == CommandLine::Mode::Help) {
    std::fputs(tablo::app::kUsage, stdout);
    return 0;
  }
  if (command.mode == CommandLine::Mode::Version) {
    std::printf("%s\n", tablo::app::kVersionText);
    return 0;
  }
  const std::filesystem::path executable = tablo::app::running_executable();
  if (command.mode != CommandLine::Mode::Window)
    return tablo::app::run_headless(command, executable);

  if (const std::optional<std::string> missing = tablo::app::missing_display()) {
    std::fprintf(stderr, "tablo-uploader: cannot open the window: %s\n", missing->c_str());
    return tablo::app::kExitUsage;
  }
  std::string error;
  const auto program_dir = tablo::app::prepare_program_dir(
      tablo::app::current_program_dir_inputs(executable, command.dir), error);
  if (!program_dir) {
    std::fprintf(stderr, "tablo-uploader: %s\n", tablo::base::terminal_safe(error).c_str());
    return tablo::app::kExitUsage;
  }
  // The toolkit keeps the argument vector for the whole run.
  std::vector<std::string> toolkit_arguments = command.toolkit_arguments;
  std::vector<char*> toolkit_argv;
  for (std::string& argument : toolkit_arguments)
    toolkit_argv.push_back(argument.data());
  toolkit_argv.push_back(nullptr);
  int toolkit_argc = static_cast<int>(toolkit_arguments.size());
  return tablo::app::run_window(toolkit_argc, toolkit_argv.data(), executable, *program_dir);
}
