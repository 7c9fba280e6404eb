// The data file: its ten lines, which of them are values, and each as a slot of 1 to 5 digits.
//
// Input: the file's text.

#include <string>
#include <vector>

#include "app/data_file.h"
#include "fuzz/fuzz_check.h"
#include "link/value_slots.h"

namespace tablo::fuzz {
namespace {

std::string_view without_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void check_slot(std::string_view line, int digits) {
  const std::string value = link::format_value(line, digits);
  FUZZ_CHECK(is_slot_text(value));
  // One more character only for a point.
  const bool has_point = value.find('.') != std::string::npos;
  FUZZ_CHECK(value.size() == static_cast<std::size_t>(digits) ||
             (has_point && value.size() == static_cast<std::size_t>(digits) + 1));
  FUZZ_CHECK(!value.starts_with('.'));
  // A value line that fits its slot loads as it stands, padded with zeros: no digit is lost.
  const std::string_view number = without_blanks(line);
  const std::size_t point = number.find('.');
  const bool inner_point = point != std::string_view::npos && point + 1 < number.size();
  if (app::is_value_line(line) && !number.starts_with('.') &&
      number.size() <= static_cast<std::size_t>(digits) + (inner_point ? 1 : 0))
    FUZZ_CHECK(value.starts_with(number));
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  const app::DataFileLines file = app::read_data_file_lines(fuzz::as_text(data, size));
  std::vector<int> damaged;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const std::string& line = file.lines[i];
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    if (!app::is_value_line(line))
      damaged.push_back(static_cast<int>(i) + 1);
    // As the load does: a missing line is a blank slot.
    const std::string_view slot = line.empty() ? std::string_view("     ") : line;
    for (int digits = 1; digits <= link::kMaxDigits; ++digits)
      fuzz::check_slot(slot, digits);
  }
  FUZZ_CHECK(file.damaged == damaged);
  return 0;
}
