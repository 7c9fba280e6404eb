#pragma once

#include <filesystem>

namespace tablo::app {

// The program with its window on the desktop; returns the exit status of the event loop.
int Run_Window(int& argc, char** argv, const std::filesystem::path& executable,
               const std::filesystem::path& program_dir);

}  // namespace tablo::app
