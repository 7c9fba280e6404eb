#include "app/program_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/text.h"

namespace tablo::app {

namespace {

constexpr const char* kDataFolderName = "tablo-uploader";
// What a program copied to a share brings with it, and what its operator expects to see.
constexpr const char* kFilesBesideTheProgram[] = {"Universal_tablo.ini", "Tablo_data.tbl",
                                                  "Shedule.shd"};

// A folder the system's packages own: root may write it, but an installed program run as root
// must not leave its files among the system's programs.
bool is_system_folder(const std::filesystem::path& folder) {
  const std::filesystem::path normal = folder.lexically_normal();
  for (const char* system : {"/usr", "/bin", "/sbin", "/lib"}) {
    const std::filesystem::path root(system);
    const auto [end, _] = std::mismatch(root.begin(), root.end(), normal.begin(), normal.end());
    if (end == root.end())
      return true;
  }
  return false;
}

// Renames unless the target exists; where the file system cannot refuse a replacement by itself,
// the check comes just before.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  std::error_code error;
  if (std::filesystem::exists(to, error) || error) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Copies a file into a folder under the same name, never over a file there, and never leaves a
// part of it: the copy is written to a temporary name and renamed when whole. Empty when it
// worked, else why not.
std::string copy_without_replacing(const std::filesystem::path& source,
                                   const std::filesystem::path& target) {
  std::string contents;
  try {
    contents = base::read_whole_file(source).value_or("");
  } catch (const base::FileError& failure) {
    return failure.what();
  }
  // Named as the saves name theirs: a start clears away a killed copy of the configuration or
  // data file as it does a killed save.
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  std::string temporary = (target.parent_path() / name).string();
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0)
    return std::strerror(errno);
  bool written = base::write_all(descriptor, contents) && ::fsync(descriptor) == 0 &&
                 ::fchmod(descriptor, 0644) == 0;
  int why = written ? 0 : errno;
  if (::close(descriptor) != 0 && written) {
    written = false;
    why = errno;
  }
  if (written && rename_without_replacing(temporary, target))
    return {};
  if (written)
    why = errno;
  ::unlink(temporary.c_str());
  return std::strerror(why);
}

// A per-user folder just made starts with the files that lie beside the program. A copy that
// fails costs the operator those values, not the start.
void copy_files_beside_program(const std::filesystem::path& executable_dir,
                               const std::filesystem::path& folder) {
  for (const char* name : kFilesBesideTheProgram) {
    const std::filesystem::path source = executable_dir / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
      continue;
    const std::string failure = copy_without_replacing(source, folder / name);
    if (!failure.empty()) {
      const std::string message =
          "cannot copy " + source.string() + " to " + folder.string() + ": " + failure;
      std::fprintf(stderr, "tablo-uploader: %s\n", base::terminal_safe(message).c_str());
    }
  }
}

}  // namespace

std::filesystem::path choose_program_dir(const ProgramDirInputs& inputs) {
  if (!inputs.explicit_dir.empty())
    return inputs.explicit_dir;
  if (!inputs.executable_dir.empty() && inputs.executable_dir_writable &&
      !is_system_folder(inputs.executable_dir))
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

bool folder_writable(const std::filesystem::path& folder) {
  // access() would answer for the real user id; a real try answers for what the program can do.
  std::string pattern = (folder / ".tablo-write-test-XXXXXX").string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0)
    return false;
  ::close(descriptor);
  ::unlink(pattern.c_str());
  return true;
}

ProgramDirInputs current_program_dir_inputs(const std::filesystem::path& executable,
                                            const std::filesystem::path& explicit_dir) {
  ProgramDirInputs inputs;
  inputs.explicit_dir = explicit_dir;
  inputs.executable_dir = executable.parent_path();
  inputs.executable_dir_writable = explicit_dir.empty() && !inputs.executable_dir.empty() &&
                                   folder_writable(inputs.executable_dir);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"))
    inputs.xdg_data_home = xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    inputs.home = home;
  } else if (const passwd* account = ::getpwuid(::getuid()); account != nullptr) {
    inputs.home = account->pw_dir;
  }
  return inputs;
}

std::optional<std::filesystem::path> prepare_program_dir(const ProgramDirInputs& inputs,
                                                         std::string& error) {
  std::filesystem::path folder = choose_program_dir(inputs);
  if (folder.empty()) {
    error =
        "no program folder: the program's own folder cannot be written and neither "
        "$XDG_DATA_HOME nor $HOME is set; name one with --dir";
    return std::nullopt;
  }
  std::error_code unknown;
  const bool existed = std::filesystem::exists(folder, unknown);
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure || !std::filesystem::is_directory(folder)) {
    error = "cannot create the program folder " + folder.string() +
            (failure ? ": " + failure.message() : ": not a folder");
    return std::nullopt;
  }
  const bool per_user_folder = inputs.explicit_dir.empty() && folder != inputs.executable_dir;
  if (!existed && per_user_folder && !inputs.executable_dir.empty())
    copy_files_beside_program(inputs.executable_dir, folder);
  const std::filesystem::path absolute = std::filesystem::absolute(folder, failure);
  return failure ? folder : absolute;
}

}  // namespace tablo::app
