#pragma once

// The record of every price the board was given or showed: one entry per write, read and test
// pattern, kept in an SQLite file in the program folder. Plain C++ over libsqlite3; no toolkit.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tablo::history {

inline constexpr const char* kHistoryFileName = "Tablo_history.sqlite";
inline constexpr int kSlotCount = 10;

enum class Action {
  Write,
  Read,
  TestPattern,
};

enum class Outcome {
  Verified,  // a write read back as sent, or a read that was taken
  ConnectionError,
  DataError,
  NoTablo,
};

// The texts stored and printed: "write", "read", "test pattern"; "verified", "connection error",
// "data error", "no tablo".
std::string_view action_text(Action action);
std::string_view outcome_text(Outcome outcome);
std::optional<Action> action_from_text(std::string_view text);
std::optional<Outcome> outcome_from_text(std::string_view text);

using SlotValues = std::array<std::optional<std::string>, kSlotCount>;

struct Entry {
  std::int64_t id = 0;  // given by the store
  // When it ended: UTC, and the local clock's offset from UTC at that moment.
  std::chrono::system_clock::time_point time = {};
  int utc_offset_minutes = 0;
  Action action = Action::Read;
  Outcome outcome = Outcome::Verified;
  std::string port;
  int digits = 3;
  // As the board shows them ("2.59"); nothing for an unchecked slot, and nothing at all for a read.
  SlotValues sent = {};
  // What the tablo held when read back; nothing where it was not read.
  SlotValues read = {};
};

// "2026-12-12T23:55:01+04:00": the local time with its offset.
std::string local_time_text(const Entry& entry);
// The local clock's offset from UTC at `when`, in minutes.
int local_utc_offset_minutes(std::chrono::system_clock::time_point when);

// Which entries: those at or after `since` (all when empty), oldest first or newest first.
struct Range {
  std::optional<std::chrono::system_clock::time_point> since;
};

// The history file, open for writing and reading. Never throws: a failure leaves the store
// unusable with error() saying why in one line, and the caller carries on without a history.
class Store {
 public:
  // Opens `file`, creating it, or moves a damaged one aside to "<file>.damaged-<local time>"
  // (never deleting it) and starts a new one.
  explicit Store(std::filesystem::path file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool ok() const;
  const std::string& error() const;
  // The file a damaged history was moved to, on opening or when a record found the damage, if
  // that happened (once at most for a store).
  const std::optional<std::filesystem::path>& moved_aside() const;

  // Adds one entry, durably (the record of a verified price survives a power cut). False, with
  // error() set, when it could not be written; each record tries again, and one that works
  // clears error().
  bool record(const Entry& entry);
  // Many entries in one transaction (imports and benchmarks).
  bool record_all(const std::vector<Entry>& entries);

  // count and newest_first give 0 and nothing, with error() set, when the file could not be read.
  std::int64_t count(const Range& range);
  // Up to `limit` entries, newest first, after the entry `after_id` of an earlier page (0: from
  // the newest). The table reads the history a page at a time.
  std::vector<Entry> newest_first(const Range& range, std::int64_t after_id, int limit);
  // Every entry in the range, oldest first, one at a time; stops early when `each` returns false.
  // False, with error() set, when the file could not be read.
  bool oldest_first(const Range& range, const std::function<bool(const Entry&)>& each);
  // What the board was seen to hold, oldest first: for each verified write its prices sent, for
  // each verified read its prices read (empty for none), without the rest of the entry, so that
  // the chart of a long history reads fast.
  using SeenPrices = std::array<std::string_view, kSlotCount>;
  bool seen_prices(
      const Range& range,
      const std::function<void(std::chrono::system_clock::time_point, const SeenPrices&)>& each);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The CSV of `--history --csv` and the window's export: a header row "time,action,outcome,port,
// sent_1,…,sent_10,read_1,…,read_10", then one row per entry; RFC 4180 quoting, CRLF-free. Each
// row, the header too, ends with "\n"; time is local_time_text(), an empty field a slot without a
// value. A field that a spreadsheet would run as a formula (starting with = + - @, a tab or a CR)
// gets a leading ', and bytes that are not UTF-8 become U+FFFD.
std::string csv_header();
std::string csv_row(const Entry& entry);
// One entry as a JSON object (keys time, action, outcome, port, digits, sent, read; an unchecked
// or unread slot is null). Bytes that are not UTF-8 become U+FFFD; it never throws.
std::string json_object(const Entry& entry);

// The price of each product over time, for the chart: from verified writes (what was sent) and
// verified reads (what was read), in time order, one point where a product's price text changes.
// Test patterns are not prices and are left out; a text that is not a number is passed over.
struct PricePoint {
  std::chrono::system_clock::time_point time;
  double price = 0;
  std::string text;  // as the board shows it
};
using PriceSteps = std::array<std::vector<PricePoint>, kSlotCount>;
PriceSteps price_steps(Store& store, const Range& range);

}  // namespace tablo::history
