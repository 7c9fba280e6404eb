#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace tablo::base {

namespace {

// Closes a descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

namespace {
// mkostemp replaces these with a random part of the same length.
constexpr std::string_view kRandomPart = "XXXXXX";

std::string temporary_prefix(const std::filesystem::path& file) {
  // Appended in order: GCC 12 sees a false overlap (-Wrestrict) in "." + string.
  std::string prefix = ".";
  prefix += file.filename().string();
  prefix += '.';
  return prefix;
}
}  // namespace

void remove_stale_temporaries(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const std::string prefix = temporary_prefix(file);
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() == prefix.size() + kRandomPart.size() && name.starts_with(prefix)) {
      std::error_code ignored;
      std::filesystem::remove(entry->path(), ignored);
    }
  }
}

namespace {

// Whether the file already holds exactly these contents; false when it cannot be read.
bool holds(const std::filesystem::path& file, std::string_view contents) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) ||
      std::filesystem::file_size(file, error) != contents.size() || error)
    return false;
  std::ifstream in(file, std::ios::binary);
  std::string existing(contents.size(), '\0');
  return in.read(existing.data(), static_cast<std::streamsize>(existing.size())) &&
         existing == contents;
}

}  // namespace

void replace_file_atomically(const std::filesystem::path& file, std::string_view contents) {
  const auto failed = [&file] { return FileError("Unable to write to " + file.string()); };
  // A save of what the file already holds would only cost a flush to the disk: the settings are
  // saved after every step of an exchange, mostly unchanged.
  if (holds(file, contents))
    return;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::string temporary = (folder / (temporary_prefix(file) + std::string(kRandomPart))).string();
  Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0)
    throw failed();

  bool written = write_all(fd.get(), contents) && ::fsync(fd.get()) == 0;
  // Keep the permissions an existing file had.
  struct stat existing {};
  if (written && ::stat(file.c_str(), &existing) == 0)
    ::fchmod(fd.get(), existing.st_mode & 07777);
  else if (written)
    ::fchmod(fd.get(), 0644);
  written = ::close(fd.release()) == 0 && written;
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw failed();
  }
  // The folder is not flushed: after a power cut either the old file or the new one is there,
  // both whole, and flushing it would double the cost of every keystroke's save.
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw FileError("Cannot open file \"" + file.string() + "\"");
  std::ostringstream contents;
  contents << in.rdbuf();
  if (in.bad())
    throw FileError("Read error on file \"" + file.string() + "\"");
  return contents.str();
}

}  // namespace tablo::base
