#pragma once

#include <filesystem>

#include "program/command_line.h"

namespace tablo::app {

// --history: the entries of the program folder's history, oldest first, on standard output as
// text lines, CSV or a JSON array. Returns the exit code: 0, or 2 when the history cannot be read.
int list_history(const CommandLine& command, const std::filesystem::path& program_dir);

}  // namespace tablo::app
