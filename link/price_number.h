#pragma once

#include <string>
#include <string_view>

namespace tablo::link {

// A price written by another program (a point-of-sale system, a script) is a number, not a row
// of digits typed over an edit: "2" means 2.00 on a three-digit board, never 200.
struct PriceNumber {
  enum class Kind {
    Empty,       // only blanks: no price given
    Number,      // `board_text` is the number with exactly the board's digits
    NotANumber,  // a sign, an exponent, a comma, a second point or any other character
    TooLong,     // the board cannot show it exactly; it needs `digits_needed` digits
  };
  Kind kind = Kind::Empty;
  std::string board_text;
  int digits_needed = 0;
};

// Reads a decimal number (blanks around it, digits with at most one point: "2", "2.", "02.50",
// ".5") as the board shows it with `digits` digits: the integer digits without leading zeros (one
// "0" before the point when the integer part is 0), then the point and as many decimals as fill
// the digits; no point when the integer digits fill them. A number that needs more integer digits
// or more significant decimals than the board has is refused, never cut.
PriceNumber read_price_number(std::string_view line, int digits);

}  // namespace tablo::link
