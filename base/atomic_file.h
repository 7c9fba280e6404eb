#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tablo::base {

// A file that could not be read or written; the message names it.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes all of `data` to the descriptor, again after an interruption; false with errno set when
// the system refuses.
bool write_all(int fd, std::string_view data);

// Replaces the file with `contents` so that a crash, a kill or a full disk leaves either the old
// file or the new one, never a part of it: a temporary file in the same folder is written and
// flushed to disk, then renamed over the old one. Throws FileError "Unable to write to <file>".
void replace_file_atomically(const std::filesystem::path& file, std::string_view contents);

// Removes the temporary files that saves of `file` killed half-way left in its folder.
void remove_stale_temporaries(const std::filesystem::path& file);

// The whole file; nothing when it does not exist. Throws FileError when it exists but cannot be
// read.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace tablo::base
