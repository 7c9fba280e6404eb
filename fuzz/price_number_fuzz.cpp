// A line of a price file that another program wrote.
//
// Input: the digit count (one byte, 1 + byte % 5), then the line.

#include <string>

#include "fuzz/fuzz_check.h"
#include "link/price_number.h"
#include "link/value_slots.h"

namespace tablo::fuzz {
namespace {

// The number's value as one canonical text: no leading zeros before the point, no trailing zeros
// after it, no point without decimals.
std::string canonical(std::string_view number) {
  const std::size_t point = number.find('.');
  std::string_view whole = number.substr(0, point);
  std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  while (!whole.empty() && whole.front() == '0')
    whole.remove_prefix(1);
  while (!decimals.empty() && decimals.back() == '0')
    decimals.remove_suffix(1);
  std::string text = whole.empty() ? "0" : std::string(whole);
  if (!decimals.empty())
    text += "." + std::string(decimals);
  return text;
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  using Kind = link::PriceNumber::Kind;
  std::string_view input = fuzz::as_text(data, size);
  const int digits = 1 + fuzz::take_byte(input) % link::kMaxDigits;
  const link::PriceNumber price = link::read_price_number(input, digits);
  const std::string_view line = fuzz::trimmed(input);

  switch (price.kind) {
    case Kind::Empty:
      FUZZ_CHECK(line.empty());
      break;
    case Kind::NotANumber:
      FUZZ_CHECK(!line.empty());
      FUZZ_CHECK(!fuzz::is_slot_text(line) || line == ".");
      break;
    case Kind::TooLong:
      FUZZ_CHECK(fuzz::is_slot_text(line));
      FUZZ_CHECK(price.digits_needed > digits);
      break;
    case Kind::Number: {
      const std::string& text = price.board_text;
      FUZZ_CHECK(fuzz::is_slot_text(text));
      FUZZ_CHECK(!text.starts_with('.') && !text.ends_with('.'));
      const std::size_t point = text.find('.');
      FUZZ_CHECK(text.size() - (point == std::string::npos ? 0 : 1) ==
                 static_cast<std::size_t>(digits));
      // The same number, never another one.
      FUZZ_CHECK(fuzz::canonical(text) == fuzz::canonical(line));
      // The edit's own rules leave it as it is, so it goes out as it was read.
      FUZZ_CHECK(link::format_value(text, digits) == text);
      break;
    }
  }
  return 0;
}
