#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tablo::app {

// Why the window cannot open here (no display to draw on), before the toolkit would abort.
std::optional<std::string> missing_display();

// The program with its window on the desktop; returns the exit status of the event loop.
int run_window(int& argc, char** argv, const std::filesystem::path& executable,
               const std::filesystem::path& program_dir);

}  // namespace tablo::app
