#pragma once

#include <filesystem>

#include "app/exchange_result.h"
#include "program/command_line.h"

namespace tablo::app {

// The exit codes of a scripted run.
enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 2,       // a wrong command line, or a file that cannot be used
  kExitNoTablo = 3,     // no tablo found, or the port cannot be opened
  kExitConnection = 4,  // no answer, or an answer with a bad checksum
  kExitDataError = 5,   // "ERROR", a malformed reply, or values that did not stay
};

// The exit code for how a read or an upload ended.
int exit_code_for(const ExchangeResult& result);

// Runs --send, --read or --list-ports on the same windows' models as the window, without a
// display. Writes the result to standard output and the reason of a failure, in one line, to
// standard error; returns the exit code.
int run_headless(const CommandLine& command, const std::filesystem::path& executable);

// A command line that was refused: one line on standard error, and with --json the result too.
int report_usage_error(const CommandLine& command);

}  // namespace tablo::app
