// The schedule file read for today's two times; a damaged file is an error, never a wrong time.

#include "display/schedule_file.h"

#include <gtest/gtest.h>

#include <climits>

namespace tablo::display {
namespace {

using controls::TimeOfDay;

// Dated today with 01:01 times, yet never returned: if the first line were read, every case would
// give 01:01.
constexpr std::string_view kHeader = "05.14 01:01:00 01:01:00 (never read)\r\n";

struct TimesCase {
  const char* what;
  std::string text;
  int first_correction;
  int second_correction;
  TimeOfDay first;
  TimeOfDay second;
};

// Corrections are minutes taken round a 1440-minute day without overflow. INT_MAX leaves 127 over,
// so 12:00 becomes 14:07; INT_MIN leaves -128, so it becomes 09:52. Likewise 00:30 less 45 is
// 23:45.
TEST(ScheduleFileTest, TodaysLineGivesBothTimesShiftedRoundTheClock) {
  const TimesCase cases[] = {
      {"as written", "05.14 06:30:00 21:15:00", 0, 0, {6, 30, 0}, {21, 15, 0}},
      {"blanks before the digits", "05.14  6: 5:00  9: 0:00", 0, 0, {6, 5, 0}, {9, 0, 0}},
      {"a bare LF",
       "05.13 05:00:00 20:00:00\n05.14 06:30:00 21:15:00",
       0,
       0,
       {6, 30, 0},
       {21, 15, 0}},
      {"over midnight both ways", "05.14 00:30:00 23:50:00", -45, 15, {23, 45, 0}, {0, 5, 0}},
      {"corrections far past a day",
       "05.14 12:00:00 12:00:00",
       INT_MAX,
       INT_MIN,
       {14, 7, 0},
       {9, 52, 0}},
  };
  for (const auto& c : cases) {
    // A later 05.14 line follows each case, so the first match after the header is the one
    // returned.
    const ScheduleReading reading =
        read_schedule(std::string(kHeader) + c.text + "\r\n05.14 07:07:00 07:07:00\r\n", "05.14",
                      c.first_correction, c.second_correction);
    EXPECT_EQ(reading.error, "") << c.what;
    ASSERT_TRUE(reading.today) << c.what;
    EXPECT_EQ(reading.today->first, c.first) << c.what;
    EXPECT_EQ(reading.today->second, c.second) << c.what;
  }
}

TEST(ScheduleFileTest, NoLineForTodayGivesNothingAndNoError) {
  // A one-line text is only a header, so its 05.14 line goes unread; each case gives no time and
  // no error.
  for (const std::string text :
       {"", "05.14 06:30:00 21:15:00", "header\r\n05.13 06:30:00 21:15:00\r\n"}) {
    const ScheduleReading reading = read_schedule(text, "05.14", 0, 0);
    EXPECT_EQ(reading.error, "") << text;
    EXPECT_FALSE(reading.today) << text;
  }
}

struct DamageCase {
  std::string line;
  std::string error;
};

TEST(ScheduleFileTest, ALineBeforeTodaysThatHoldsNoTimesIsAnError) {
  const DamageCase cases[] = {
      {"", "'' is not a valid integer value"},
      {"05.13 06:30", "'' is not a valid integer value"},
      {"05.13 xx:30:00 21:15:00", "'xx' is not a valid integer value"},
      {"05.13 06:+1:00 21:15:00", "'+1' is not a valid integer value"},
      {"05.13 24:00:00 21:15:00", "'24:00' is not a valid time"},
      {"05.13 06:30:00 21:60:00", "'21:60' is not a valid time"},
      {"05.13 -1:30:00 21:15:00", "'-1:30' is not a valid time"},
      {"05.13 06:-5:00 21:15:00", "'06:-5' is not a valid time"},
  };
  // Lines before today's are parsed on the way. The first bad field is quoted in the error: a sign
  // fails as an integer, while -1 parses but makes an invalid time.
  for (const auto& c : cases) {
    const ScheduleReading reading = read_schedule(
        std::string(kHeader) + c.line + "\r\n05.14 06:30:00 21:15:00\r\n", "05.14", 0, 0);
    EXPECT_EQ(reading.error, c.error) << c.line;
    EXPECT_FALSE(reading.today) << c.line;
  }
  // Lines after today's are never read.
  EXPECT_EQ(
      read_schedule(std::string(kHeader) + "05.14 06:30:00 21:15:00\r\n99 bad\r\n", "05.14", 0, 0)
          .error,
      "");
}

}  // namespace
}  // namespace tablo::display
