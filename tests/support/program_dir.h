#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <stdlib.h>

namespace tablo::testing {

// A program directory of its own for one test: created empty, removed with everything in it.
class ProgramDir {
 public:
  ProgramDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tablo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ProgramDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ProgramDir(const ProgramDir&) = delete;
  ProgramDir& operator=(const ProgramDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path ports() const { return path_ / "ports"; }

  // Pins a port name (such as "COM5") to a device path through the ports/ folder.
  void pin(std::string_view name, const std::filesystem::path& device) const {
    std::filesystem::create_directories(ports());
    std::error_code ignored;
    std::filesystem::remove(ports() / name, ignored);
    std::filesystem::create_symlink(device, ports() / name);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tablo::testing
