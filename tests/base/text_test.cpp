/*
 * Checks the text helpers in base. to_integer parses a whole string into an optional integer of
 * the requested type, and split_lines breaks text at CRLF or LF. printable escapes text into a
 * short ASCII form cut at 40 characters, and terminal_safe escapes controls and broken UTF-8 while
 * keeping valid characters of any script.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tablo::base {
namespace {

TEST(ToInteger, TheWholeTextMustBeOneNumberThatFits) {
  struct Case {
    std::string text;
    LeadingBlanks blanks;
    std::optional<int> expected;
  };
  // Only digits with an optional leading minus are accepted. A plus sign, a trailing blank, a
  // letter or a second minus gives nullopt, as does 2147483648, one more than 2147483647. Leading
  // blanks count only with LeadingBlanks::skipped, and blanks alone are still no number.
  const Case cases[] = {
      {"42", LeadingBlanks::refused, 42},
      {"-7", LeadingBlanks::refused, -7},
      {"007", LeadingBlanks::refused, 7},
      {"", LeadingBlanks::refused, std::nullopt},
      {"+5", LeadingBlanks::refused, std::nullopt},
      {"5 ", LeadingBlanks::refused, std::nullopt},
      {"12x", LeadingBlanks::refused, std::nullopt},
      {"--1", LeadingBlanks::refused, std::nullopt},
      {"2147483648", LeadingBlanks::refused, std::nullopt},
      {" 8", LeadingBlanks::refused, std::nullopt},
      {" 8", LeadingBlanks::skipped, 8},
      {"   ", LeadingBlanks::skipped, std::nullopt},
      {" -3", LeadingBlanks::skipped, -3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(to_integer<int>(c.text, c.blanks), c.expected) << '"' << c.text << '"';
}

TEST(ToInteger, UnsignedRefusesAMinusAndARadixReadsItsDigits) {
  EXPECT_EQ(to_integer<unsigned>("-1"), std::nullopt);
  EXPECT_EQ(to_integer<std::uint32_t>("4294967295"), 4294967295u);
  // With radix 16, letters of either case are digits, but a 0x prefix is refused, unlike IniFile's
  // read_integer.
  EXPECT_EQ(to_integer<std::int64_t>("FFffFFff", LeadingBlanks::refused, 16), 0xFFFFFFFFLL);
  EXPECT_EQ(to_integer<std::int64_t>("0x10", LeadingBlanks::refused, 16), std::nullopt);
}

TEST(SplitLines, CrLfOrLfEndsALineAndTheLastMayLackItsEnd) {
  using Lines = std::vector<std::string_view>;
  // Empty text has no lines, and a final line end adds no empty line, yet "\n\r\n" holds two empty
  // lines.
  EXPECT_EQ(split_lines(""), Lines{});
  EXPECT_EQ(split_lines("a\r\nb\nc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(split_lines("a\r\n"), Lines{"a"});
  EXPECT_EQ(split_lines("\n\r\n"), (Lines{"", ""}));
  // A lone CR inside a line is part of it.
  EXPECT_EQ(split_lines("a\rb\r\r\n"), (Lines{"a\rb\r"}));
}

TEST(Printable, OutsideBytesAreEscapedAndLongTextsCut) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // Backslash, double quote and each byte outside printable ASCII become \xHH in lowercase hex, so
  // a UTF-8 character is escaped byte by byte. Over 40 characters, the text is cut to 40 plus
  // "...". With 38 sevens and \x07, the four-character escape would make 42, so it is dropped
  // whole.
  const Case cases[] = {
      {"2.599", "2.599"},
      {"", ""},
      {std::string("\x1b[2J\x00z", 6), "\\x1b[2J\\x00z"},
      {"a\\b\"c", "a\\x5cb\\x22c"},
      {"\xe1\x83\x90", "\\xe1\\x83\\x90"},
      {std::string(40, '7'), std::string(40, '7')},
      {std::string(41, '7'), std::string(40, '7') + "..."},
      // An escape that would pass the limit is not cut in half.
      {std::string(38, '7') + "\x07", std::string(38, '7') + "..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(TerminalSafe, ControlsAndBrokenBytesAreEscapedAndEveryScriptStays) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // Valid UTF-8 passes unchanged, including a no-break space and a four-byte character, and so do
  // quotes and backslashes. C0 controls, DEL, C1 controls in UTF-8 or as bare bytes, an overlong
  // form and a cut-off sequence are all escaped byte by byte.
  const Case cases[] = {
      {"Sent OK", "Sent OK"},
      {"\xe1\x83\xa9\xe1\x83\x90 \"a\\b\"", "\xe1\x83\xa9\xe1\x83\x90 \"a\\b\""},
      {"a\x1b]0;x\x07"
       "b\r\n",
       "a\\x1b]0;x\\x07b\\x0d\\x0a"},
      {std::string("\0\x7f", 2), "\\x00\\x7f"},
      // C1 controls, in UTF-8 or as single bytes, an overlong form and a cut sequence.
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},
      {"\x9b"
       "31m",
       "\\x9b31m"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xe1\x83", "\\xe1\\x83"},
      {"\xc2\xa0\xf0\x9f\x98\x80", "\xc2\xa0\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminal_safe(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace tablo::base
