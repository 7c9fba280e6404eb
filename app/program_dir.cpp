#include "app/program_dir.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace tablo::app {

namespace {

constexpr const char* kDataFolderName = "tablo-uploader";

}  // namespace

std::filesystem::path Choose_Program_Dir(const ProgramDirInputs& inputs) {
  if (!inputs.explicit_dir.empty())
    return inputs.explicit_dir;
  if (!inputs.executable_dir.empty() && inputs.executable_dir_writable)
    return inputs.executable_dir;
  // A relative $XDG_DATA_HOME is invalid and is ignored.
  const std::filesystem::path xdg(inputs.xdg_data_home);
  if (xdg.is_absolute())
    return xdg / kDataFolderName;
  const std::filesystem::path home(inputs.home);
  if (home.is_absolute())
    return home / ".local" / "share" / kDataFolderName;
  return {};
}

bool Folder_Writable(const std::filesystem::path& folder) {
  // access() would answer for the real user id; a real try answers for what the program can do.
  std::string pattern = (folder / ".tablo-write-test-XXXXXX").string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0)
    return false;
  ::close(descriptor);
  ::unlink(pattern.c_str());
  return true;
}

ProgramDirInputs Current_Program_Dir_Inputs(const std::filesystem::path& executable,
                                            const std::filesystem::path& explicit_dir) {
  ProgramDirInputs inputs;
  inputs.explicit_dir = explicit_dir;
  inputs.executable_dir = executable.parent_path();
  inputs.executable_dir_writable = explicit_dir.empty() && !inputs.executable_dir.empty() &&
                                   Folder_Writable(inputs.executable_dir);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"))
    inputs.xdg_data_home = xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    inputs.home = home;
  } else if (const passwd* account = ::getpwuid(::getuid()); account != nullptr) {
    inputs.home = account->pw_dir;
  }
  return inputs;
}

std::optional<std::filesystem::path> Prepare_Program_Dir(const ProgramDirInputs& inputs,
                                                         std::string& error) {
  std::filesystem::path folder = Choose_Program_Dir(inputs);
  if (folder.empty()) {
    error =
        "no program folder: the program's own folder cannot be written and neither "
        "$XDG_DATA_HOME nor $HOME is set; name one with --dir";
    return std::nullopt;
  }
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure || !std::filesystem::is_directory(folder)) {
    error = "cannot create the program folder " + folder.string() +
            (failure ? ": " + failure.message() : ": not a folder");
    return std::nullopt;
  }
  const std::filesystem::path absolute = std::filesystem::absolute(folder, failure);
  return failure ? folder : absolute;
}

}  // namespace tablo::app
