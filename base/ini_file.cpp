/*
 * Keeps an INI file as a list of its lines, each parsed once into an optional section name or key.
 * Reads and writes work on that list, and update_file writes every untouched line, comment and
 * blank back as it was. Section and key names match without regard to ASCII case, and a key is
 * looked up only under the first header of its section, up to the next header. Values are the
 * trimmed, unquoted text after the first '='. A write replaces a key's line in place or inserts it
 * into its section, creating the section at the end when it is missing.
 */
#include "base/ini_file.h"

#include <algorithm>
#include <cstdint>

#include "base/atomic_file.h"
#include "base/text.h"

namespace tablo::base {

namespace {

constexpr std::size_t npos = std::string::npos;

// Trims only spaces and tabs; a line holding nothing else gives an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == npos)
    return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Case folds ASCII letters only, and lengths must match, so "Tablo" equals "TABLO" but not "Tablo
// ".
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return lower(x) == lower(y);
  });
}

// Strips one pair of matching quotes, double or single, e.g. 'abc' gives abc. A lone or mismatched
// quote stays.
std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

// Takes surrounding blanks, then either 0x/0X with hex digits or an optional sign with decimal
// digits. E.g. " -12 " gives -12, "0xFFFFFFFF" gives -1, and "2147483648" and "0x100000000" give
// nothing.
std::optional<int> parse_profile_integer(std::string_view text) {
  text = trim(text);
  int base = 10;
  bool negative = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const auto parsed = to_integer<std::int64_t>(text, LeadingBlanks::refused, base);
  // The sign has already been taken off, so any negative result from to_integer is refused here.
  if (!parsed || *parsed < 0)
    return std::nullopt;
  const std::int64_t magnitude = *parsed;
  if (base == 16) {
    // Hexadecimal is a 32-bit pattern: 0xFFFFFFFF is -1.
    if (magnitude > 0xFFFFFFFFLL)
      return std::nullopt;
    return static_cast<int>(static_cast<std::uint32_t>(magnitude));
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Decimal values must fit a 32-bit int, so -2147483648 is accepted and 2147483648 is not.
  if (value < INT32_MIN || value > INT32_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

// A missing file leaves no lines, and the first write creates each section. An unreadable file
// throws FileError.
IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
  if (const auto contents = read_whole_file(path_))
    parse_text(*contents);
}

// Parses text without touching the disk; update_file still writes to path.
IniFile IniFile::from_text(std::filesystem::path path, std::string_view text) {
  IniFile file;
  file.path_ = std::move(path);
  file.parse_text(text);
  return file;
}

void IniFile::parse_text(std::string_view text) {
  for (const std::string_view line : split_lines(text))
    lines_.push_back(parse(std::string(line)));
}

// A line whose first non-blank is '[' and that has a ']' names a section, e.g. "[ Tablo ]" gives
// Tablo; without ']' it is neither a section nor a key. Lines starting with ';' are comments.
// Otherwise the trimmed text before the first '=' is the key, which is empty for "=x". A line with
// no '=' carries neither.
IniFile::Line IniFile::parse(std::string text) {
  Line line{std::move(text), std::nullopt, std::nullopt};
  const std::string_view trimmed = trim(line.text);
  if (!trimmed.empty() && trimmed.front() == '[') {
    const auto close = trimmed.find(']');
    if (close != npos)
      line.section = std::string(trim(trimmed.substr(1, close - 1)));
    return line;
  }
  if (!trimmed.empty() && trimmed.front() == ';')
    return line;
  const auto equals = trimmed.find('=');
  if (equals != npos)
    line.key = std::string(trim(trimmed.substr(0, equals)));
  return line;
}

// When a section name repeats, only the first header is returned.
std::size_t IniFile::find_section(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].section && same_name(*lines_[i].section, section))
      return i;
  }
  return npos;
}

std::size_t IniFile::find_key(std::string_view section, std::string_view key) const {
  const std::size_t header = find_section(section);
  if (header == npos)
    return npos;
  // The search stops at the next header, so a key under a later copy of the same section is never
  // found.
  for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].section; ++i) {
    if (lines_[i].key && same_name(*lines_[i].key, key))
      return i;
  }
  return npos;
}

std::optional<std::string> IniFile::raw_value(std::string_view section,
                                              std::string_view key) const {
  const std::size_t index = find_key(section, key);
  if (index == npos)
    return std::nullopt;
  const std::string_view text = lines_[index].text;
  // The value is everything after the first '=', so "a=b=c" reads as "b=c".
  return std::string(unquote(trim(text.substr(text.find('=') + 1))));
}

bool IniFile::has_key(std::string_view section, std::string_view key) const {
  return find_key(section, key) != npos;
}

std::string IniFile::read_string(std::string_view section, std::string_view key,
                                 std::string_view default_value) const {
  // A value longer than kMaxValueLength is cut to that length, and so is an over-long default.
  std::string value = raw_value(section, key).value_or(std::string(default_value));
  if (value.size() > kMaxValueLength)
    value.resize(kMaxValueLength);
  return value;
}

int IniFile::read_integer(std::string_view section, std::string_view key, int default_value) const {
  const auto value = raw_value(section, key);
  if (!value)
    return default_value;
  return parse_profile_integer(*value).value_or(default_value);
}

bool IniFile::read_bool(std::string_view section, std::string_view key, bool default_value) const {
  // Any nonzero integer is true; text that is not an integer gives the default.
  return read_integer(section, key, default_value ? 1 : 0) != 0;
}

// Writes "key=value" with no spaces. An existing line is replaced in its position, whatever
// spacing or quotes it had.
void IniFile::write_string(std::string_view section, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  if (const std::size_t index = find_key(section, key); index != npos) {
    lines_[index] = parse(std::move(text));
    return;
  }
  std::size_t header = find_section(section);
  if (header == npos) {
    std::string heading = "[";
    heading.append(section).append("]");
    lines_.push_back(parse(std::move(heading)));
    header = lines_.size() - 1;
  }
  // After the section's last line that is not blank, so that a blank separator stays last.
  std::size_t insert_at = header + 1;
  // E.g. for "[S]", "a=1", a blank line, then "[T]", the new key goes after "a=1" and before the
  // blank line.
  for (std::size_t i = header + 1; i < lines_.size() && !lines_[i].section; ++i) {
    if (!trim(lines_[i].text).empty())
      insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), parse(std::move(text)));
}

void IniFile::write_integer(std::string_view section, std::string_view key, int value) {
  write_string(section, key, std::to_string(value));
}

void IniFile::write_bool(std::string_view section, std::string_view key, bool value) {
  write_string(section, key, value ? "1" : "0");
}

void IniFile::erase_section(std::string_view section) {
  // A hand-edited file may repeat a section; every copy goes.
  for (std::size_t header = find_section(section); header != npos; header = find_section(section)) {
    std::size_t end = header + 1;
    while (end < lines_.size() && !lines_[end].section)
      ++end;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

std::string IniFile::text() const {
  std::string text;
  // Every line, the last one included, is ended with CRLF.
  for (const auto& line : lines_) {
    text += line.text;
    text += "\r\n";
  }
  return text;
}

// Throws FileError when the file cannot be replaced; the old file then stays whole.
void IniFile::update_file() const {
  replace_file_atomically(path_, text());
}

}  // namespace tablo::base
