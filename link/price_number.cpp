/*
 * Turns a number written as text into the exact text a board with a fixed count of digits shows,
 * or into the reason it cannot be shown. Blanks around it are trimmed, the text is split at its
 * first point and both parts must be digits only. Leading integer zeros and trailing decimal zeros
 * are dropped before the digits are counted. The decimals are then padded with zeros to fill the
 * board.
 */
#include "link/price_number.h"

#include <algorithm>

namespace tablo::link {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

PriceNumber read_price_number(std::string_view line, int digits) {
  PriceNumber price;
  while (!line.empty() && is_blank(line.front()))
    line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back()))
    line.remove_suffix(1);
  if (line.empty())
    return price;

  // Only the first point splits the text, so a second point lands in the decimals and fails the
  // digit check.
  const std::size_t point = line.find('.');
  std::string_view integer = line.substr(0, point);
  std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : line.substr(point + 1);
  const auto all_digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_digit);
  };
  // A lone "." leaves both parts empty and is refused like any other non-number.
  if (!all_digits(integer) || !all_digits(decimals) || (integer.empty() && decimals.empty())) {
    price.kind = PriceNumber::Kind::NotANumber;
    return price;
  }

  // Leading zeros of the integer and trailing zeros of the decimals carry no value.
  while (!integer.empty() && integer.front() == '0')
    integer.remove_prefix(1);
  while (!decimals.empty() && decimals.back() == '0')
    decimals.remove_suffix(1);
  // For ".5" the empty integer becomes "0", which counts as one of the board's digits: with 3
  // digits it needs 2 and shows "0.50".
  const std::string whole = integer.empty() ? std::string("0") : std::string(integer);
  const int whole_digits = static_cast<int>(whole.size());
  const int needed = whole_digits + static_cast<int>(decimals.size());
  if (needed > digits) {
    price.kind = PriceNumber::Kind::TooLong;
    price.digits_needed = needed;
    return price;
  }

  price.kind = PriceNumber::Kind::Number;
  price.board_text = whole;
  // For "02.50" with 3 digits the whole is "2", so 2 places follow the point and it shows "2.50".
  // For "200" no places remain and no point is written. The padding below is never negative
  // because `needed` fits in `digits`.
  const int decimal_places = digits - whole_digits;
  if (decimal_places > 0) {
    price.board_text += '.';
    price.board_text += decimals;
    price.board_text.append(static_cast<std::size_t>(decimal_places) - decimals.size(), '0');
  }
  return price;
}

}  // namespace tablo::link
