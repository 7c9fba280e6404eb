/*
 * Checks format_value, which turns an edit's text into a slot text with a given number of digits.
 * The typing form takes the text, the caret, the previous text, the last key and the digit count,
 * and rewrites the text and the caret in place. The two-argument form normalises a line that has
 * no typing behind it and returns the result. Each typing case runs on copies, so the table itself
 * stays unchanged.
 */
#include "link/value_slots.h"

#include <gtest/gtest.h>

#include <climits>

namespace tablo::link {
namespace {

// One typing step. The text after the change, the caret, the previous text, the key and the digit
// count go in; the text and caret that format_value must leave come out. The rows named as pastes
// give last_key 'v'.
struct TypingCase {
  const char* what;
  std::string work;  // the edit's text after the operator's change
  int caret;         // the caret after the change
  std::string previous;
  char last_key;
  int digits;
  std::string expected;
  int expected_caret;
};

// Worked case: '1.2.3' with the caret at 5 on three digits keeps the first point and drops the
// second. One character before the caret goes, so the caret moves from 5 to 4. Typing '4' before
// '1.23' shifts every digit right, and the last digit falls off, giving '41.2'.
TEST(FormatValueTest, TypedAndPastedTextBecomesAValidSlotText) {
  const TypingCase cases[] = {
      {"letters go", "12a3", 3, "123", 'a', 3, "123", 2},
      {"leading point goes", ".5", 0, "000", '.', 3, "500", 0},
      {"both leading points go", "..5", 2, "000", 'v', 3, "500", 0},
      {"second point of a paste goes", "1.2.3", 5, "000", 'v', 3, "1.23", 4},
      {"too long is cut", "1234", 4, "123", '4', 3, "123", 3},
      {"empty is padded", "", 0, "123", '\b', 3, "000", 0},
      {"a last point may stand", "12.", 3, "120", '.', 3, "12.", 3},
      {"a last point on a full slot goes", "123.", 4, "123", '.', 3, "123", 3},
      {"typing at the start shifts right", "41.23", 1, "1.23", '4', 3, "41.2", 1},
      {"five digits, typing at the start", "21.0000", 1, "1.0000", '2', 5, "21.000", 1},
      {"pasted letters are all zeros", "abc", 3, "1.00", 'v', 3, "000", 0},
      {"a point between digits widens the slot", "12.345", 3, "12345", '.', 5, "12.345", 3},
      {"a new point moves the old one to it", "1.23.45", 5, "1.2345", '.', 5, "123.45", 4},
      {"a new point before the old one", "1.2.345", 2, "12.345", '.', 5, "1.2345", 2},
      {"typing at the end of a full slot is dropped", "1.2345", 6, "1.234", '5', 3, "1.23", 4},
      {"the caret cannot fall below zero", "..", 0, "", '.', 2, "00", 0},
      {"one digit", "7", 1, "0", '7', 1, "7", 1},
      {"a point behind too many digits goes with them", "1234.5", 6, "123", 'v', 3, "123", 3},
      {"a point right after a full slot may stand", "123.4", 5, "123", 'v', 3, "123.", 4},
      {"a caret before the text", "12", -5, "1", '2', 3, "120", 0},
      {"the smallest caret", "a1", INT_MIN, "1", 'a', 3, "100", 0},
      {"a caret past the text", "1a", 99, "1", 'a', 3, "100", 1},
  };
  for (const auto& c : cases) {
    std::string work = c.work;
    int caret = c.caret;
    // The last three rows give carets before the text, at INT_MIN and past the text. The expected
    // results show the caret ending at 0 or just after the kept digits, never outside the text.
    format_value(work, caret, c.previous, c.last_key, c.digits);
    EXPECT_EQ(work, c.expected) << c.what;
    EXPECT_EQ(caret, c.expected_caret) << c.what;
  }
}

// With no caret and no key, trailing digits beyond the count are cut, for example '1.0000' with 3
// digits gives '1.00'. A point that ends a full slot goes too, and '88888.5' with 4 digits keeps
// only '8888'.
TEST(FormatValueTest, FileLinesAreNormalisedWithoutAnyTypingBehindThem) {
  EXPECT_EQ(format_value("     ", 3), "000");
  EXPECT_EQ(format_value("1.0000", 3), "1.00");
  EXPECT_EQ(format_value("0.000", 3), "0.00");
  EXPECT_EQ(format_value("88888.", 5), "88888");
  EXPECT_EQ(format_value("1.2.3", 3), "1.23");  // no point moving without a typed "."
  EXPECT_EQ(format_value("88888.5", 4), "8888");
}

}  // namespace
}  // namespace tablo::link
