/*
 * Checks the line-level helpers. Commands are framed with an optional byte-sum checksum, halves
 * are rounded to even, received bytes are assembled into lines ended only by CR LF, and parity and
 * baud texts from the settings are parsed.
 */
#include <gtest/gtest.h>

#include "link/line_protocol.h"
#include "link/serial_port.h"

namespace tablo::link {
namespace {

struct FramingCase {
  std::string command;
  bool with_checksum;
  std::string framed;
};

TEST(FramingTest, AppendsChecksumSemicolonsAndLineEnd) {
  // The checksum is the sum of the command's bytes, each counted unsigned. "abc" gives 97+98+99 =
  // 294, "WHO=" gives 87+72+79+61 = 299, and the empty command gives 0.
  const FramingCase cases[] = {
      {"WHO=", true, "WHO=;299;\r\n"},
      {"WHO=", false, "WHO=;\r\n"},
      {"READ=", true, "READ=;345;\r\n"},
      {"abc", true, "abc;294;\r\n"},
      {"abc", false, "abc;\r\n"},
      {"abc\r\n", true, "abc;294;\r\n"},  // a caller's CR LF is taken off first
      {"abc\r\n", false, "abc;\r\n"},
      {"\xE9", true, "\xE9;233;\r\n"},  // bytes count 0 to 255, never negative
      {"", true, ";0;\r\n"},
  };
  for (const auto& c : cases) {
    std::string text = c.command;
    frame_command(text, c.with_checksum);
    EXPECT_EQ(text, c.framed) << "command " << c.command << " checksum " << c.with_checksum;
  }
}

TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
  // The first argument is divided by the second. An exact half goes to the even neighbour,
  // anything else to the nearest integer, so 11/3 (3.67) gives 4.
  EXPECT_EQ(round_half_even(25, 2), 12);  // 12.5
  EXPECT_EQ(round_half_even(27, 2), 14);  // 13.5
  EXPECT_EQ(round_half_even(10, 4), 2);   // 2.5
  EXPECT_EQ(round_half_even(10, 3), 3);
  EXPECT_EQ(round_half_even(11, 3), 4);
}

// Feeds bytes and returns the lines completed, in order.
std::vector<std::string> assemble(LineAssembler& assembler, std::string_view bytes) {
  std::vector<std::string> lines;
  // push returns true when a line is complete. The line stays in the assembler until clear_line,
  // so each completed line is copied out and cleared before the next byte.
  for (unsigned char c : bytes) {
    if (assembler.push(c)) {
      lines.push_back(assembler.line());
      assembler.clear_line();
    }
  }
  return lines;
}

TEST(LineAssemblerTest, OnlyCrLfEndsALineAndLoneCrOrLfIsDropped) {
  LineAssembler assembler;
  EXPECT_TRUE(assemble(assembler, "AB\rC\n").empty());
  // The lone CR and LF are dropped without ending the line, so "ABC" is still pending.
  EXPECT_EQ(assembler.line(), "ABC");
  // "D\r\n" completes "ABCD". The next "\r\n" completes an empty line. In "E\n\r\n" the lone LF is
  // dropped and the final CR LF ends "E".
  EXPECT_EQ(assemble(assembler, "D\r\n\r\nE\n\r\n"), (std::vector<std::string>{"ABCD", "", "E"}));
}

TEST(LineAssemblerTest, AnEndlessLineIsCappedAndTheNextLineStillArrives) {
  LineAssembler assembler;
  const std::string flood(LineAssembler::kMaxLineLength * 3, 'X');
  EXPECT_TRUE(assemble(assembler, flood).empty());
  // Bytes past kMaxLineLength are discarded, but the line keeps its first kMaxLineLength bytes.
  EXPECT_EQ(assembler.line().size(), LineAssembler::kMaxLineLength);
  // The CR LF ends the capped line, and the following "OK" arrives as a normal line.
  EXPECT_EQ(assemble(assembler, "\r\nOK\r\n").back(), "OK");
}

TEST(LineSettingsTest, ParityTextsAreExactAndCaseSensitive) {
  EXPECT_EQ(parity_from_text("Odd"), Parity::Odd);
  EXPECT_EQ(parity_from_text("Even"), Parity::Even);
  EXPECT_EQ(parity_from_text("Mark"), Parity::Mark);
  EXPECT_EQ(parity_from_text("Space"), Parity::Space);
  // Anything other than the four exact texts maps to None instead of raising an error, including
  // lower case and trailing blanks.
  for (const char* none : {"None", "none", "", "odd", "EVEN", "Odd "}) {
    EXPECT_EQ(parity_from_text(none), Parity::None) << none;
  }
}

TEST(LineSettingsTest, ABaudTextThatIsNotADecimalIntegerIsAClearError) {
  EXPECT_EQ(baud_from_text("9600"), 9600u);
  EXPECT_EQ(baud_from_text("460800"), 460800u);
  // Blanks, signs, hex, zero and a value too large for the result all throw instead of giving a
  // number.
  for (const char* bad : {"", "abc", "96 00", "9600x", "-9600", "0", "0x2580", "99999999999"}) {
    EXPECT_THROW(baud_from_text(bad), LineSettingsError) << bad;
  }
  try {
    baud_from_text("fast");
  } catch (const LineSettingsError& error) {
    // The message quotes the text exactly as it was given.
    EXPECT_STREQ(error.what(), "'fast' is not a valid baud rate");
  }
}

}  // namespace
}  // namespace tablo::link
