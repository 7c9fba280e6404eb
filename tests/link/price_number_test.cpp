// Numbers written by another program, as the board shows them.

#include "link/price_number.h"

#include <gtest/gtest.h>

#include <string>

namespace tablo::link {
namespace {

using Kind = PriceNumber::Kind;

// digits is how many digits the board shows. board_text is checked only for Number rows, and
// digits_needed only for TooLong rows; other kinds expect "" and 0.
struct Row {
  std::string line;
  int digits;
  Kind kind;
  std::string board_text;  // Number
  int digits_needed = 0;   // TooLong
};

TEST(PriceNumber, ANumberIsShownWithExactlyTheBoardsDigitsOrRefused) {
  // The board's text always uses exactly `digits` digits. The integer part keeps at least one
  // digit without leading zeros, and the fraction is padded with zeros, so "2" on three digits
  // becomes "2.00" and "000" becomes "0.00". Trailing fraction zeros are dropped before counting,
  // so "2.590" fits three digits, while "2.599" needs 4.
  const Row rows[] = {
      // The board's text, on three digits.
      {"2", 3, Kind::Number, "2.00"},
      {"2.", 3, Kind::Number, "2.00"},
      {"02.50", 3, Kind::Number, "2.50"},
      {".5", 3, Kind::Number, "0.50"},
      {"0.5", 3, Kind::Number, "0.50"},
      {"12.5", 3, Kind::Number, "12.5"},
      {"123", 3, Kind::Number, "123"},
      {"2.59", 3, Kind::Number, "2.59"},
      {"2.590", 3, Kind::Number, "2.59"},
      {" \t2.59 ", 3, Kind::Number, "2.59"},
      {"0", 3, Kind::Number, "0.00"},
      {"0.0", 3, Kind::Number, "0.00"},
      {"000", 3, Kind::Number, "0.00"},
      {"9.99", 3, Kind::Number, "9.99"},
      {"99.9", 3, Kind::Number, "99.9"},
      {"999", 3, Kind::Number, "999"},
      // More than the board shows.
      {"1000", 3, Kind::TooLong, "", 4},
      {"1234", 3, Kind::TooLong, "", 4},
      {"2.599", 3, Kind::TooLong, "", 4},
      {"0.001", 3, Kind::TooLong, "", 4},
      {"123456", 5, Kind::TooLong, "", 6},
      // One digit and five.
      {"7", 1, Kind::Number, "7"},
      {"0", 1, Kind::Number, "0"},
      {"0.5", 1, Kind::TooLong, "", 2},
      {"10", 1, Kind::TooLong, "", 2},
      {"2", 5, Kind::Number, "2.0000"},
      {"12345", 5, Kind::Number, "12345"},
      {"1.2345", 5, Kind::Number, "1.2345"},
      {"0.0001", 5, Kind::Number, "0.0001"},
      // No price at all.
      {"", 3, Kind::Empty, ""},
      {"   ", 3, Kind::Empty, ""},
      // Not a number.
      {"-2", 3, Kind::NotANumber, ""},
      {"+2", 3, Kind::NotANumber, ""},
      {"2e1", 3, Kind::NotANumber, ""},
      {"2,59", 3, Kind::NotANumber, ""},
      {"1.2.3", 3, Kind::NotANumber, ""},
      {".", 3, Kind::NotANumber, ""},
      {"2 59", 3, Kind::NotANumber, ""},
      {"abc", 3, Kind::NotANumber, ""},
      {std::string("2\0", 2), 3, Kind::NotANumber, ""},
      {"\x1b[2J", 3, Kind::NotANumber, ""},
  };
  // Each row checks all three results, so a refused line must also leave board_text empty, and
  // only TooLong may report digits_needed.
  for (const Row& row : rows) {
    const PriceNumber price = read_price_number(row.line, row.digits);
    const std::string where = "\"" + row.line + "\" on " + std::to_string(row.digits);
    EXPECT_EQ(price.kind, row.kind) << where;
    EXPECT_EQ(price.board_text, row.board_text) << where;
    EXPECT_EQ(price.digits_needed, row.digits_needed) << where;
  }
}

}  // namespace
}  // namespace tablo::link
