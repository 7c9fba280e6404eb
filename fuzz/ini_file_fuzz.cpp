// The configuration file: reading keys, and the text it writes back, which must read the same.
//
// Input: the file's text.

#include <string>
#include <utility>
#include <vector>

#include "base/ini_file.h"
#include "fuzz/fuzz_check.h"

namespace tablo::fuzz {
namespace {

using Name = std::pair<std::string, std::string>;  // section, key

constexpr std::size_t kMaxNames = 3;
constexpr const char* kMissing = "\x01missing";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A few section and key names that the text holds, so that the reads find something, and two
// that every program's file has.
std::vector<Name> names_in(std::string_view text) {
  std::vector<std::string> sections;
  std::vector<std::string> keys;
  while (!text.empty() && (sections.size() < kMaxNames || keys.size() < kMaxNames)) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    line = trimmed(line);
    // Neither a comment nor a header without its bracket holds a key.
    if (line.starts_with(';'))
      continue;
    if (line.starts_with('[')) {
      if (line.find(']') != std::string_view::npos && sections.size() < kMaxNames)
        sections.emplace_back(trimmed(line.substr(1, line.find(']') - 1)));
    } else if (line.find('=') != std::string_view::npos && keys.size() < kMaxNames) {
      keys.emplace_back(trimmed(line.substr(0, line.find('='))));
    }
  }
  std::vector<Name> names = {{"Settings", "Attempts"}, {"Tablo", "Name_1"}};
  for (const auto& section : sections) {
    for (const auto& key : keys)
      names.emplace_back(section, key);
  }
  return names;
}

void check_reads(const base::IniFile& ini, const Name& name) {
  const auto& [section, key] = name;
  const bool present = ini.has_key(section, key);
  const std::string value = ini.read_string(section, key, kMissing);
  FUZZ_CHECK(value.size() <= base::IniFile::kMaxValueLength);
  const int integer = ini.read_integer(section, key, -7);
  if (!present) {
    FUZZ_CHECK(value == kMissing);
    FUZZ_CHECK(integer == -7);
    FUZZ_CHECK(ini.read_integer(section, key, 11) == 11);
    return;
  }
  if (value.size() < base::IniFile::kMaxValueLength) {
    const auto parsed = base::parse_profile_integer(value);
    FUZZ_CHECK(integer == parsed.value_or(-7));
    if (parsed)
      FUZZ_CHECK(base::parse_profile_integer(std::to_string(*parsed)) == parsed);
  }
}

void check_same_reads(const base::IniFile& a, const base::IniFile& b, const Name& name) {
  const auto& [section, key] = name;
  FUZZ_CHECK(a.has_key(section, key) == b.has_key(section, key));
  FUZZ_CHECK(a.read_string(section, key, kMissing) == b.read_string(section, key, kMissing));
  FUZZ_CHECK(a.read_integer(section, key, -7) == b.read_integer(section, key, -7));
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  const std::string_view text = fuzz::as_text(data, size);
  const base::IniFile ini = base::IniFile::from_text("fuzz.ini", text);
  const std::vector<fuzz::Name> names = fuzz::names_in(text);
  for (const auto& name : names)
    fuzz::check_reads(ini, name);

  // What the program would save reads as what it read, and saves the same again.
  const base::IniFile saved = base::IniFile::from_text("fuzz.ini", ini.text());
  FUZZ_CHECK(saved.text() == ini.text());
  for (const auto& name : names)
    fuzz::check_same_reads(ini, saved, name);

  // A write reads back; erasing a section takes every key of it.
  base::IniFile changed = ini;
  for (const auto& [section, key] : names) {
    changed.write_integer(section, key, 42);
    FUZZ_CHECK(changed.read_integer(section, key, -7) == 42);
    FUZZ_CHECK(changed.read_string(section, key, fuzz::kMissing) == "42");
  }
  const base::IniFile changed_saved = base::IniFile::from_text("fuzz.ini", changed.text());
  for (const auto& name : names)
    fuzz::check_same_reads(changed, changed_saved, name);
  for (const auto& [section, key] : names) {
    changed.erase_section(section);
    FUZZ_CHECK(!changed.has_key(section, key));
  }
  return 0;
}
