// A slot's text as the operator types or pastes it, and as a file line gives it.
//
// Input: the caret (four bytes, little end first, any value), the last key, the digits (a signed
// byte, any value), the length of the text before the change (one byte, cut to what is left),
// that text, then the text after the change.

#include <algorithm>
#include <string>

#include "fuzz/fuzz_check.h"
#include "link/value_slots.h"

namespace tablo::fuzz {
namespace {

void check_value(const std::string& value, int digits) {
  FUZZ_CHECK(is_slot_text(value));
  FUZZ_CHECK(!value.starts_with('.'));
  const auto width = static_cast<std::size_t>(std::clamp(digits, 1, link::kMaxDigits));
  const bool has_point = value.find('.') != std::string::npos;
  FUZZ_CHECK(value.size() == width || (has_point && value.size() == width + 1));
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  std::string_view input = fuzz::as_text(data, size);
  int caret = fuzz::take_int32(input);
  const auto last_key = static_cast<char>(fuzz::take_byte(input));
  const int digits = static_cast<std::int8_t>(fuzz::take_byte(input));
  const std::size_t previous_length = std::min<std::size_t>(fuzz::take_byte(input), input.size());
  const std::string_view previous = input.substr(0, previous_length);
  const std::string_view typed = input.substr(previous_length);

  std::string work(typed);
  link::format_value(work, caret, previous, last_key, digits);
  fuzz::check_value(work, digits);
  FUZZ_CHECK(caret >= 0 && static_cast<std::size_t>(caret) <= work.size());

  fuzz::check_value(link::format_value(typed, digits), digits);
  return 0;
}
