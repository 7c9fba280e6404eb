// The history file at the size of years of use: opening it, one record as the window makes it (a
// commit flushed to disk), the pages the history table reads while the operator scrolls from the
// newest entry to the oldest, and the whole history streamed, exported and charted.
//
// Usage: history_bench [entries] [folder]   (default 100000, a new folder under the temporary one)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "history/history.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
using namespace tablo::history;

constexpr int kPageRows = 300;
constexpr int kTimedRecords = 50;
constexpr int kBatch = 10'000;

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double since(Clock::time_point start) {
  return Milliseconds(Clock::now() - start).count();
}

// A day's writes and reads: ten prices that change now and then.
Entry entry_number(int n) {
  Entry entry;
  entry.time = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
               std::chrono::minutes(10) * n;
  entry.utc_offset_minutes = 240;
  entry.action = n % 3 == 0 ? Action::Write : Action::Read;
  entry.outcome = n % 50 == 0 ? Outcome::ConnectionError : Outcome::Verified;
  entry.port = "COM3";
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::string price =
        std::to_string(1 + (n / 40 + slot) % 9) + "." + std::to_string(10 + (n / 7 + slot) % 90);
    if (entry.action == Action::Write)
      entry.sent[slot] = price;
    entry.read[slot] = price;
  }
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::max(kTimedRecords, std::atoi(argv[1])) : 100'000;
  std::filesystem::path folder;
  if (argc > 2) {
    folder = argv[2];
  } else {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tablo-history-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      return 1;
    folder = pattern;
  }
  const std::filesystem::path file = folder / kHistoryFileName;
  std::filesystem::remove(file);

  Store store(file);
  if (!store.ok()) {
    std::fprintf(stderr, "history_bench: %s\n", store.error().c_str());
    return 1;
  }

  // The bulk in batches, then single records as the window makes them.
  auto start = Clock::now();
  const int bulk = entries - kTimedRecords;
  for (int first = 0; first < bulk; first += kBatch) {
    std::vector<Entry> batch;
    for (int n = first; n < std::min(bulk, first + kBatch); ++n)
      batch.push_back(entry_number(n));
    if (!store.record_all(batch)) {
      std::fprintf(stderr, "history_bench: %s\n", store.error().c_str());
      return 1;
    }
  }
  const double bulk_ms = since(start);
  std::vector<double> record_ms;
  for (int n = bulk; n < entries; ++n) {
    start = Clock::now();
    if (!store.record(entry_number(n)))
      return 1;
    record_ms.push_back(since(start));
  }

  // The table scrolled from the newest entry to the oldest, a page at a time.
  start = Clock::now();
  const std::int64_t count = store.count({});
  const double count_ms = since(start);
  std::vector<double> page_ms;
  std::int64_t after_id = 0;
  std::int64_t paged = 0;
  for (;;) {
    start = Clock::now();
    const std::vector<Entry> page = store.newest_first({}, after_id, kPageRows);
    page_ms.push_back(since(start));
    paged += static_cast<std::int64_t>(page.size());
    if (page.size() < static_cast<std::size_t>(kPageRows))
      break;
    after_id = page.back().id;
  }

  start = Clock::now();
  std::size_t csv_bytes = csv_header().size();
  std::size_t json_bytes = 0;
  store.oldest_first({}, [&](const Entry& entry) {
    csv_bytes += csv_row(entry).size();
    json_bytes += json_object(entry).size();
    return true;
  });
  const double export_ms = since(start);
  start = Clock::now();
  const PriceSteps steps = price_steps(store, {});
  const double steps_ms = since(start);
  // A second program opening it, as a scripted run does beside the window: the check of every
  // page comes first.
  start = Clock::now();
  const bool reopened = Store(file).ok();
  const double open_ms = since(start);
  std::size_t points = 0;
  for (const auto& slot : steps)
    points += slot.size();

  std::printf("history of %lld entries in %s (%.1f MB)\n", static_cast<long long>(count),
              file.c_str(), static_cast<double>(std::filesystem::file_size(file)) / 1e6);
  std::printf("  bulk record_all of %d:       %8.1f ms (%.1f us an entry)\n", bulk, bulk_ms,
              bulk_ms * 1000 / bulk);
  std::printf("  open with its check:         %8.1f ms%s\n", open_ms, reopened ? "" : " (failed)");
  std::printf("  one record (flushed):        median %.2f ms, 95th %.2f ms, max %.2f ms\n",
              percentile(record_ms, 0.5), percentile(record_ms, 0.95), percentile(record_ms, 1));
  std::printf("  count:                       %8.2f ms\n", count_ms);
  std::printf(
      "  pages of %d, newest first:  %zu pages (%lld entries); first %.2f ms, median "
      "%.2f ms, last %.2f ms, max %.2f ms\n",
      kPageRows, page_ms.size(), static_cast<long long>(paged), page_ms.front(),
      percentile(page_ms, 0.5), page_ms.back(), percentile(page_ms, 1));
  std::printf("  oldest first as CSV and JSON: %8.1f ms (%.1f MB CSV, %.1f MB JSON)\n", export_ms,
              static_cast<double>(csv_bytes) / 1e6, static_cast<double>(json_bytes) / 1e6);
  std::printf("  price steps:                  %8.1f ms (%zu points)\n", steps_ms, points);
  if (argc <= 2)
    std::filesystem::remove_all(folder);
  return 0;
}
