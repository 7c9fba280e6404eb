#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tablo::app {

// What decides the program directory, gathered by the caller so that the choice itself is pure.
struct ProgramDirInputs {
  std::filesystem::path explicit_dir;    // --dir, or empty
  std::filesystem::path executable_dir;  // the folder of the program file
  bool executable_dir_writable = false;
  std::string xdg_data_home;  // $XDG_DATA_HOME, or empty
  std::string home;           // $HOME (or the account's home), or empty
};

// The folder that holds the configuration, the data and schedule files and ports/: --dir when
// given, else the executable's folder when it can be written (a copied or built program), else
// the per-user data folder (an installed package). Empty when none can be named.
std::filesystem::path choose_program_dir(const ProgramDirInputs& inputs);

// Whether a file can be created in the folder, tried rather than guessed from mode bits.
bool folder_writable(const std::filesystem::path& folder);

// The inputs of this process: its environment and the folder of the running program file.
ProgramDirInputs current_program_dir_inputs(const std::filesystem::path& executable,
                                            const std::filesystem::path& explicit_dir);

// Chooses the folder and creates it if missing. Returns it, or nothing with `error` set.
std::optional<std::filesystem::path> prepare_program_dir(const ProgramDirInputs& inputs,
                                                         std::string& error);

}  // namespace tablo::app
