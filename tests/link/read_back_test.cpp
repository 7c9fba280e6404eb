// The "READ=" reply: its checksum, its 32 fields and the conversions of the controller fields.

#include "link/read_back.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "link/line_protocol.h"

namespace tablo::link {
namespace {

// Ten values, three spare fields and the 19 controller fields, as a tablo holds them after the
// settings frame "SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,".
std::vector<std::string> standard_fields() {
  // Positions 1–10 are the values, 11–13 are the spare fields and 14–32 are the controller fields.
  // Position 14, "2", is the first field of the settings frame.
  return {"1.2300", "4.5600", "7.8900", "0.1200", "3.4500", "6.7800", "00000", "00000",
          "00000",  "00000",  "0",      "0",      "0",      "2",      "1",     "0",
          "480",    "1200",   "0",      "251",    "4",      "1",      "480",   "1200",
          "0",      "10",     "1",      "1",      "10",     "0",      "1",     "1"};
}

// Every field, including the last, is followed by a comma, as in the settings frame.
std::string body_of(const std::vector<std::string>& fields) {
  std::string body = "READ=";
  for (const auto& field : fields)
    body += field + ",";
  return body;
}

// An offset of 1 or -1 gives a checksum wrong by one while keeping the decimal form.
std::string with_checksum(const std::string& body, int offset = 0) {
  return body + ";" + std::to_string(static_cast<long long>(text_checksum(body)) + offset) + ";";
}

// A reply is valid only when the body is followed by ";", the decimal sum of the body's bytes, and
// a closing ";". A missing or empty sum, a sign, a blank, a missing closing separator or a number
// too large to read all fail. A body with no fields is still valid.
TEST(ReplyChecksumTest, TheSumOfTheBytesBeforeTheFirstSeparatorMustFollowIt) {
  const std::string body = body_of(standard_fields());
  const std::string sum = std::to_string(text_checksum(body));
  struct Case {
    std::string reply;
    bool valid;
  };
  const Case cases[] = {
      {body + ";" + sum + ";", true},
      {with_checksum(body, 1), false},
      {with_checksum(body, -1), false},
      {body + ";" + sum, false},  // no closing separator
      {body, false},              // no checksum part at all
      {body + ";;", false},
      {body + ";+" + sum + ";", false},
      {body + "; " + sum + ";", false},
      {"READ=;" + std::to_string(text_checksum("READ=")) + ";", true},
      {body + ";99999999999999999999999;", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reply_checksum_valid(c.reply), c.valid) << c.reply;
}

TEST(ReadFieldsTest, ThirtyTwoFieldsFillEveryEntryAndTheChecksumPartIsNotAField) {
  ValueFieldArray fields;
  // Entries are numbered from 1, so the reply's first field lands in entry 1.
  ASSERT_TRUE(parse_read_fields(with_checksum(body_of(standard_fields())), fields));
  const auto expected = standard_fields();
  for (int k = 1; k <= kReadFieldCount; ++k)
    EXPECT_EQ(fields[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k - 1)]);
}

TEST(ReadFieldsTest, ThirtyOneFieldsAreAcceptedAndTheLastEntryKeepsItsValue) {
  auto thirty_one = standard_fields();
  thirty_one.pop_back();
  // A 31-field reply is accepted in three forms: with a checksum, with no checksum part, and with
  // a bare ";".
  for (const std::string& reply :
       {with_checksum(body_of(thirty_one)), body_of(thirty_one), body_of(thirty_one) + ";"}) {
    ValueFieldArray fields;
    // The char '0' is assigned to the string, making the entry "0". A 31-field reply must not
    // touch entry 32.
    fields[32] = '0';  // from an earlier reply
    EXPECT_TRUE(parse_read_fields(reply, fields)) << reply;
    EXPECT_EQ(fields[31], "1");
    EXPECT_EQ(fields[32], "0");
  }
}

TEST(ReadFieldsTest, MalformedRepliesAreDataErrors) {
  struct Case {
    const char* name;
    std::string reply;
    // Entries that the parse still stores before it gives up, and their values.
    int stored_up_to;
  };
  const auto replaced = [](int field, std::string text) {
    auto fields = standard_fields();
    fields[static_cast<std::size_t>(field - 1)] = std::move(text);
    return with_checksum(body_of(fields));
  };
  auto thirty = standard_fields();
  thirty.resize(30);
  // A seven-character field stops the parse at field 3, so only entries 1 and 2 change. An empty
  // field, a letter or a blank is stored through all 32 entries and still refused.
  const Case cases[] = {
      {"nothing after the name", "READ=", 0},
      {"nothing at all", "", 0},
      {"a seven-character field", replaced(3, "1234567"), 2},
      {"an empty field", replaced(5, ""), 32},
      {"a letter", replaced(1, "1.2a"), 32},
      {"a blank", replaced(14, " 2"), 32},
      {"thirty fields", with_checksum(body_of(thirty)), 30},
  };
  for (const auto& c : cases) {
    ValueFieldArray fields;
    fields.fill("old");
    EXPECT_FALSE(parse_read_fields(c.reply, fields)) << c.name;
    // Entry 1 must change only if something was stored. The entry just after the last stored one
    // must still read "old".
    EXPECT_EQ(fields[1] != "old", c.stored_up_to >= 1) << c.name;
    if (c.stored_up_to < kReadFieldCount) {
      EXPECT_EQ(fields[static_cast<std::size_t>(c.stored_up_to) + 1], "old") << c.name;
    }
  }
}

TEST(ControllerFieldsTest, TimesCorrectionsAndIndicesConvert) {
  ValueFieldArray fields;
  ASSERT_TRUE(parse_read_fields(with_checksum(body_of(standard_fields())), fields));
  // The texts are raw bytes. Entry 19 holds 250, which decodes to 250-256 = -6, and entry 25 holds
  // 129, which decodes to -127. Entry 26 holds 128, which stays 128.
  fields[17] = "1439";
  fields[18] = "75";
  fields[19] = "250";
  fields[25] = "129";
  fields[26] = "128";
  const auto converted = convert_controller_fields(fields);
  ASSERT_TRUE(converted);
  using F = ControllerField;
  EXPECT_EQ((*converted)[F::BrightnessMode], 2);
  EXPECT_EQ((*converted)[F::BackLightMode], 1);
  EXPECT_EQ((*converted)[F::MorningTime], 1439);
  EXPECT_EQ((*converted)[F::EveningTime], 75);
  EXPECT_EQ((*converted)[F::MorningCorrection], -6);
  EXPECT_EQ((*converted)[F::EveningCorrection], -5);
  EXPECT_EQ((*converted)[F::MorningBrightness], 4);
  EXPECT_EQ((*converted)[F::OffCorrection], -127);
  EXPECT_EQ((*converted)[F::OnCorrection], 128);
  EXPECT_EQ((*converted)[F::TimeTempSection], 10);
  EXPECT_EQ((*converted)[F::ModemUsed], 1);
}

// A single field that is not an integer, or is outside its range, makes the whole conversion
// return nothing. The cases are 1440 for a minute of the day, -1 for an index and 256 for a byte.
TEST(ControllerFieldsTest, AFieldThatIsNoIntegerOrOutOfItsRangeRefusesTheWholeSet) {
  struct Case {
    int field;
    const char* text;
  };
  const Case cases[] = {
      {14, "-"},    {15, "1.5"}, {16, "--1"}, {32, "-"},  {27, "."},
      {17, "1440"}, {24, "-1"},  {19, "256"}, {26, "-1"}, {28, "1-"},
  };
  for (const auto& c : cases) {
    ValueFieldArray fields;
    ASSERT_TRUE(parse_read_fields(with_checksum(body_of(standard_fields())), fields));
    fields[static_cast<std::size_t>(c.field)] = c.text;
    EXPECT_FALSE(convert_controller_fields(fields)) << "field " << c.field << " = " << c.text;
  }
}

TEST(ControllerFieldsTest, AThirtyOneFieldReplyWithNoEarlierLastFieldLeavesItUnset) {
  auto thirty_one = standard_fields();
  thirty_one.pop_back();
  ValueFieldArray fields;
  // A fresh array leaves entry 32 empty. The conversion still succeeds but leaves ModemUsed
  // without a value.
  ASSERT_TRUE(parse_read_fields(body_of(thirty_one), fields));
  const auto converted = convert_controller_fields(fields);
  ASSERT_TRUE(converted);
  EXPECT_FALSE((*converted)[ControllerField::ModemUsed]);
}

TEST(TimeTextTest, MinutesAndTimeTextsConvertBothWays) {
  EXPECT_EQ(minutes_to_time_text(0), "00:00:00");
  EXPECT_EQ(minutes_to_time_text(75), "01:15:00");
  EXPECT_EQ(minutes_to_time_text(1439), "23:59:00");
  EXPECT_EQ(minutes_to_time_text(600), "10:00:00");

  EXPECT_EQ(time_text_to_minutes("00:00:00"), 0);
  // Seconds are ignored rather than rounded, so 23:59:59 reads as 1439.
  EXPECT_EQ(time_text_to_minutes("23:59:59"), 1439);
  EXPECT_EQ(time_text_to_minutes("08:00:00"), 480);
  // Only "hh:mm:ss" with two digits in each part is read. The hour must be below 24 and minutes
  // and seconds below 60, with no signs or blanks.
  for (const char* bad : {"", "8:00:00", "24:00:00", "12:60:00", "12:00:60", "ab:cd:ef", "12-00-00",
                          "-1:00:00", "12:00:00 ", "1 :00:00"})
    EXPECT_FALSE(time_text_to_minutes(bad)) << bad;
}

TEST(TimeTextTest, EveryMinuteOfTheDayReadsBackAsTwoDigitFieldsThatTheSettingsFrameTakes) {
  // The read-back's text goes out again in the next settings frame, which refuses any other form.
  std::vector<std::string> wrong;
  // Every minute must format as two-digit hours and minutes with ":00" and read back to the same
  // minute. Failures are collected so one run lists them all.
  for (int minutes = 0; minutes < kMinutesPerDay; ++minutes) {
    const std::string text = minutes_to_time_text(minutes);
    std::ostringstream expected;
    expected << std::setfill('0') << std::setw(2) << minutes / 60 << ':' << std::setw(2)
             << minutes % 60 << ":00";
    if (text != expected.str() || time_text_to_minutes(text) != minutes)
      wrong.push_back(std::to_string(minutes) + " -> " + text);
  }
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(CorrectionTest, NegativeCorrectionsTravelAsTheirByte) {
  for (const auto& [correction, byte] :
       std::vector<std::pair<int, int>>{{-127, 129}, {-1, 255}, {0, 0}, {128, 128}, {10, 10}}) {
    EXPECT_EQ(encode_correction(correction), byte);
    EXPECT_EQ(decode_correction(byte), correction);
  }
}

}  // namespace
}  // namespace tablo::link
