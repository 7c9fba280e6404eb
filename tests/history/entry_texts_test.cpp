// An entry as the exports show it (local time, CSV, JSON) and the chart's price steps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"
#include "tests/history/history_files.h"
#include "tests/support/program_dir.h"

namespace tablo::history {
namespace {

using testing::at_ms;
using testing::sample_entry;

// The fields of one CSV row as RFC 4180 reads them; nothing when it is not one well-formed row.
std::optional<std::vector<std::string>> parse_csv_row(std::string_view row) {
  // The row must end in '\n', the only line end taken here; it is cut off before the fields are
  // read, so "a,b\n" is parsed as "a,b" and a lone "\n" gives one empty field.
  if (!row.ends_with('\n'))
    return std::nullopt;
  row.remove_suffix(1);
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    std::string field;
    // A quoted field: the opening quote is skipped, a doubled quote adds one quote, a single quote
    // closes the field, and any other byte is kept, CR, LF and comma included. For example "say
    // ""hi""" gives say "hi". A row that ends inside the quotes is not well-formed.
    if (i < row.size() && row[i] == '"') {
      for (++i;; ++i) {
        if (i >= row.size())
          return std::nullopt;
        if (row[i] == '"') {
          if (i + 1 < row.size() && row[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        field += row[i];
      }
      // After the closing quote only a comma or the row's end may follow, so "a"b fails.
      if (i < row.size() && row[i] != ',')
        return std::nullopt;
    } else {
      // An unquoted field runs to the next comma. A quote, CR or LF inside it makes the row fail,
      // because RFC 4180 puts these only in quoted fields.
      for (; i < row.size() && row[i] != ','; ++i) {
        if (row[i] == '"' || row[i] == '\r' || row[i] == '\n')
          return std::nullopt;
        field += row[i];
      }
    }
    fields.push_back(field);
    // At the row's end the fields gathered so far are the answer. Otherwise the comma is skipped
    // and the loop reads one more field, so "a," gives "a" and "".
    if (i >= row.size())
      return fields;
    ++i;
  }
}

// The milliseconds are dropped rather than rounded, since 250 and 999 both give :01. The offset is
// added to UTC and printed as ±hh:mm, so -330 minutes gives -05:30.
TEST(LocalTimeText, IsTheEntrysOwnLocalTimeWithItsOffset) {
  struct Row {
    std::int64_t ms;
    int offset_minutes;
    const char* text;
  };
  for (const Row& row : {
           Row{1'797'105'301'250, 240, "2026-12-12T23:55:01+04:00"},
           Row{1'797'105'301'999, -330, "2026-12-12T14:25:01-05:30"},
           Row{0, 0, "1970-01-01T00:00:00+00:00"},
           Row{-1, 0, "1969-12-31T23:59:59+00:00"},  // rounded down, not towards 1970
           Row{1'798'759'800'000, 60, "2027-01-01T00:30:00+01:00"},
       }) {
    Entry entry;
    entry.time = at_ms(row.ms);
    entry.utc_offset_minutes = row.offset_minutes;
    EXPECT_EQ(local_time_text(entry), row.text) << row.ms << " " << row.offset_minutes;
  }
}

TEST(LocalTimeText, TheClocksOffsetFollowsTheTimeZoneAndItsSummerTime) {
  // TZ is saved and set back at the end, with tzset each time, so the tests that follow see the
  // machine's own zone again. The checks are EXPECTs and not ASSERTs, so a failing check still
  // reaches the restore.
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  // This POSIX zone string is one hour ahead of UTC in winter and two hours ahead in summer, so
  // January gives 60 and July gives 120.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(local_utc_offset_minutes(at_ms(1'768'000'000'000)), 60);   // January 2026
  EXPECT_EQ(local_utc_offset_minutes(at_ms(1'783'000'000'000)), 120);  // July 2026
  // A zone three and a half hours behind UTC with no summer time, so July gives -210.
  setenv("TZ", "<-0330>3:30", 1);
  tzset();
  EXPECT_EQ(local_utc_offset_minutes(at_ms(1'783'000'000'000)), -210);
  if (previous)
    setenv("TZ", previous->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(HistoryCsv, HeaderAndRowAreTheColumnsInOrder) {
  // There are 24 columns: time, action, outcome, port, ten sent slots and then ten read slots.
  EXPECT_EQ(csv_header(),
            "time,action,outcome,port,sent_1,sent_2,sent_3,sent_4,sent_5,sent_6,sent_7,sent_8,"
            "sent_9,sent_10,read_1,read_2,read_3,read_4,read_5,read_6,read_7,read_8,read_9,"
            "read_10\n");
  EXPECT_EQ(csv_row(sample_entry()),
            "2026-12-12T23:55:01+04:00,write,verified,COM3,2.59,2.79,,1.50,,,,,,,"
            "2.59,2.79,0.00,1.50,0.00,0.00,0.00,0.00,0.00,0.00\n");
  // A test pattern with no values leaves all twenty slot fields empty. The texts "test pattern"
  // and "no tablo" are written unquoted, because they hold no comma, quote or line end.
  Entry test_pattern = sample_entry();
  test_pattern.action = Action::TestPattern;
  test_pattern.outcome = Outcome::NoTablo;
  test_pattern.sent = {};
  test_pattern.read = {};
  EXPECT_EQ(csv_row(test_pattern),
            "2026-12-12T23:55:01+04:00,test pattern,no tablo,COM3,,,,,,,,,,,,,,,,,,,,\n");
}

// Texts from outside, and how the CSV writes them: quoted where RFC 4180 asks, with a ' before
// what a spreadsheet would run, and U+FFFD for bytes that are not UTF-8.
struct AwkwardText {
  std::string text;
  std::string in_csv;
  std::string in_json;  // the string the JSON holds
};

const std::vector<AwkwardText>& awkward_texts() {
  // The rows as written here show the rules. A leading = + - @ tab or CR gets a ' in front, while
  // an = that is not first is left alone. Each invalid byte becomes one U+FFFD: the two bytes
  // \xff\xfe give two, the three-byte surrogate gives three, and the lone lead byte gives one. NUL
  // and BEL pass unchanged; the length 9 keeps the NUL in the string. "\rcmd" needs both the ' and
  // the quotes.
  static const std::vector<AwkwardText> rows = {
      {"COM3", "COM3", "COM3"},
      {"/dev/serial/by-id/usb-1a86", "/dev/serial/by-id/usb-1a86", "/dev/serial/by-id/usb-1a86"},
      {"a,b", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"two\nlines", "\"two\nlines\"", "two\nlines"},
      {"carriage\rreturn", "\"carriage\rreturn\"", "carriage\rreturn"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"",
       "=HYPERLINK(\"http://x\",\"y\")"},
      {"+1", "'+1", "+1"},
      {"-2+3", "'-2+3", "-2+3"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"\tcmd", "'\tcmd", "\tcmd"},
      {"\rcmd", "\"'\rcmd\"", "\rcmd"},
      {"a=b", "a=b", "a=b"},
      {"ჩაწერა", "ჩაწერა", "ჩაწერა"},
      {"COM\xff\xfe", "COM\xEF\xBF\xBD\xEF\xBF\xBD", "COM\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xed\xa0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"\xc3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {std::string("nul\0bell\a", 9), std::string("nul\0bell\a", 9), std::string("nul\0bell\a", 9)},
  };
  // The static table is built once and shared by the CSV test and the JSON test.
  return rows;
}

Entry with_awkward_text(const std::string& text) {
  // One text goes into three fields: port, the first sent slot and the last read slot. The parsed
  // fields 3, 4 and 23 must then agree.
  Entry entry = sample_entry();
  entry.port = text;
  entry.sent[0] = text;
  entry.read[9] = text;
  return entry;
}

TEST(HistoryCsv, AwkwardTextsStayInTheirFields) {
  for (const AwkwardText& row : awkward_texts()) {
    SCOPED_TRACE(row.text);
    const std::string csv = csv_row(with_awkward_text(row.text));
    // Port and sent_1 stand side by side, and "2.79" from sent_2 follows them. A quote or comma
    // that escaped its field would break this sequence.
    EXPECT_NE(csv.find("verified," + row.in_csv + "," + row.in_csv + ",2.79,"), std::string::npos)
        << csv;
    const auto fields = parse_csv_row(csv);
    ASSERT_TRUE(fields) << csv;
    ASSERT_EQ(fields->size(), 24u);
    EXPECT_EQ((*fields)[3], (*fields)[4]);
    EXPECT_EQ((*fields)[3], (*fields)[23]);
    EXPECT_EQ((*fields)[5], "2.79");
  }
}

TEST(HistoryJson, HoldsTheEntryUnderItsKeys) {
  EXPECT_EQ(json_object(sample_entry()),
            R"({"time":"2026-12-12T23:55:01+04:00","action":"write","outcome":"verified",)"
            R"("port":"COM3","digits":3,)"
            R"("sent":["2.59","2.79",null,"1.50",null,null,null,null,null,null],)"
            R"("read":["2.59","2.79","0.00","1.50","0.00","0.00","0.00","0.00","0.00","0.00"]})");
}

TEST(HistoryJson, AwkwardTextsComeBackAsTheyWereOrReplaced) {
  for (const AwkwardText& row : awkward_texts()) {
    SCOPED_TRACE(row.text);
    const std::string text = json_object(with_awkward_text(row.text));
    // The parse is called with no callback and with exceptions off, so invalid JSON gives a
    // discarded value instead of a throw.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << text;
    EXPECT_EQ(json["port"], row.in_json);
    EXPECT_EQ(json["sent"][0], row.in_json);
    EXPECT_EQ(json["read"][9], row.in_json);
    // Sent slot 3 is empty in the sample and stays null, whatever text the other fields hold.
    EXPECT_EQ(json["sent"][2], nullptr);
  }
}

// Only Verified writes and reads make points: a write uses what it sent and a read uses what it
// read. A point is made only where the slot's price changes. Texts that do not parse, such as
// "abc", and empty slots are skipped. The data error, the test pattern and the connection error
// add nothing. Slot 1's read of 2.59 at minute 2 repeats the price, so it adds no point.
TEST(PriceSteps, OnePointWhereAVerifiedPriceChanges) {
  testing::ProgramDir dir;
  Store store(dir.path() / kHistoryFileName);
  ASSERT_TRUE(store.ok()) << store.error();
  const auto entry = [](int minute, Action action, Outcome outcome, SlotValues sent,
                        SlotValues read) {
    Entry made;
    made.time = at_ms(1'797'100'000'000 + minute * 60'000);
    made.action = action;
    made.outcome = outcome;
    made.sent = sent;
    made.read = read;
    return made;
  };
  const auto verified = Outcome::Verified;
  // Recorded out of time order: the steps follow the time.
  ASSERT_TRUE(store.record_all({
      entry(1, Action::Write, verified, {"2.59", "3.00"}, {"2.59", "3.00", "0.00"}),
      entry(2, Action::Read, verified, {}, {"2.59", "3.00", "0.00", "5."}),
      entry(3, Action::Write, Outcome::DataError, {"9.99"}, {"2.59"}),
      entry(4, Action::TestPattern, verified, {"8.8888", "8.8888"}, {}),
      entry(6, Action::Write, verified, {"2.79"}, {"1.11"}),
      entry(5, Action::Read, verified, {}, {"abc", "3.50", "", "12"}),
      entry(7, Action::Read, Outcome::ConnectionError, {}, {"4.00", "4.00"}),
  })) << store.error();

  // Each point is printed as its 1-based slot, its minute from the base time, the price as a
  // number and the text as it was recorded. That is why "3.00" shows as 3 beside 3.00, and "5." as
  // 5.
  const auto shown = [](const PriceSteps& steps) {
    std::vector<std::string> points;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      for (const PricePoint& point : steps[slot]) {
        const auto minute =
            (std::chrono::duration_cast<std::chrono::milliseconds>(point.time.time_since_epoch())
                 .count() -
             1'797'100'000'000) /
            60'000;
        std::ostringstream text;
        text << "slot " << slot + 1 << " minute " << minute << " " << point.price << " "
             << point.text;
        points.push_back(text.str());
      }
    }
    return points;
  };
  EXPECT_EQ(shown(price_steps(store, {})), (std::vector<std::string>{
                                               "slot 1 minute 1 2.59 2.59",
                                               "slot 1 minute 6 2.79 2.79",
                                               "slot 2 minute 1 3 3.00",
                                               "slot 2 minute 5 3.5 3.50",
                                               "slot 3 minute 2 0 0.00",
                                               "slot 4 minute 2 5 5.",
                                               "slot 4 minute 5 12 12",
                                           }));
  // With minute 5 given, only the points at minute 5 or later remain, and the one at minute 5
  // itself is kept. No point is added for prices that slots 1 and 3 still held at that time.
  EXPECT_EQ(shown(price_steps(store, {at_ms(1'797'100'000'000 + 5 * 60'000)})),
            (std::vector<std::string>{
                "slot 1 minute 6 2.79 2.79",
                "slot 2 minute 5 3.5 3.50",
                "slot 4 minute 5 12 12",
            }));
}

}  // namespace
}  // namespace tablo::history
