#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tablo::base {

// An INI file with the behaviour of the classic profile functions: sections in square brackets,
// "key=value" lines, names compared without regard to case, values trimmed of blanks; sections,
// keys, comments and lines it does not understand are kept as they are.
//
// Changes are made in memory and reach the disk with update_file(), which replaces the file
// atomically: a failed or interrupted save never leaves half a configuration behind.
class IniFile {
 public:
  static constexpr std::size_t kMaxValueLength = 2047;

  // Reads the file; a missing file is an empty one. Throws FileError when it cannot be read.
  explicit IniFile(std::filesystem::path path);
  // The file at `path` as if it held `text`; nothing is read.
  static IniFile from_text(std::filesystem::path path, std::string_view text);

  const std::filesystem::path& path() const { return path_; }

  bool has_key(std::string_view section, std::string_view key) const;
  // The value, at most kMaxValueLength characters; the default only when the key is missing
  // (a key present with an empty value reads as empty).
  std::string read_string(std::string_view section, std::string_view key,
                          std::string_view default_value) const;
  // Decimal, or hexadecimal after "0x"/"0X"; the default when missing or not an integer.
  int read_integer(std::string_view section, std::string_view key, int default_value) const;
  // Read as an integer: any non-zero value is true.
  bool read_bool(std::string_view section, std::string_view key, bool default_value) const;

  void write_string(std::string_view section, std::string_view key, std::string_view value);
  void write_integer(std::string_view section, std::string_view key, int value);
  void write_bool(std::string_view section, std::string_view key, bool value);
  void erase_section(std::string_view section);

  // Writes the file atomically; throws FileError "Unable to write to <path>".
  void update_file() const;

  // The file's text as update_file() would write it (CR LF line ends).
  std::string text() const;

 private:
  struct Line {
    std::string text;
    std::optional<std::string> section;  // a section header: its name
    std::optional<std::string> key;      // a key line: its name
  };

  IniFile() = default;
  void parse_text(std::string_view text);
  static Line parse(std::string text);
  // Index of the section header, or npos.
  std::size_t find_section(std::string_view section) const;
  // Index of the key line inside the section, or npos.
  std::size_t find_key(std::string_view section, std::string_view key) const;
  std::optional<std::string> raw_value(std::string_view section, std::string_view key) const;

  std::filesystem::path path_;
  std::vector<Line> lines_;
};

// Integer text as the profile functions read it: decimal with an optional sign, or hexadecimal
// after "0x"/"0X"; nothing when it is not an integer that fits.
std::optional<int> parse_profile_integer(std::string_view text);

}  // namespace tablo::base
