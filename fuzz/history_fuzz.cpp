// The history file: any bytes as the file, opened (or moved aside and started anew), read page by
// page and oldest first, turned into CSV, JSON and price steps, and recorded into.
//
// Input: the file's bytes.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "history/history.h"

namespace tablo::fuzz {
namespace {

// A page of three entries makes even a short history span several pages, so the hand-off from one
// page to the next through the last entry's id is exercised; kMaxPages bounds that loop.
constexpr int kPageSize = 3;
constexpr int kMaxPages = 1000;
// Four leading fields (time, action, outcome, port), then one sent and one read field for each
// slot, in the order csv_row writes them.
constexpr std::size_t kCsvFields = 4 + 2 * history::kSlotCount;

// A folder of this process's own on a memory file system, so that a run costs no disk.
const std::filesystem::path& folder() {
  // The lambda runs once per process; the atexit handler then removes the whole folder, errors
  // ignored.
  static const std::filesystem::path path = [] {
    const char* tmpdir = std::getenv("TMPDIR");
    // /dev/shm when it is a directory, else TMPDIR when it is set, else /tmp.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                       : tmpdir != nullptr                       ? tmpdir
                                                                                 : "/tmp";
    // The process id in the name keeps fuzzing processes that run side by side from sharing files.
    std::filesystem::path made = base / ("tablo-history-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder(), ignored);
    });
    return made;
  }();
  return path;
}

// Each input starts from an empty folder, so a file moved aside by an earlier input cannot affect
// this one.
void empty_folder() {
  for (const auto& item : std::filesystem::directory_iterator(folder()))
    std::filesystem::remove_all(item.path());
}

// An empty string when the file cannot be opened.
std::string contents_of(const std::filesystem::path& file) {
  std::string contents;
  if (FILE* in = std::fopen(file.c_str(), "rb")) {
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
      contents.append(chunk, got);
    std::fclose(in);
  }
  return contents;
}

// How many fields RFC 4180 reads in one row; 0 when it is not one well-formed row.
std::size_t csv_field_count(std::string_view row) {
  // The row must end in a line end, which is dropped before the scan.
  if (!row.ends_with('\n'))
    return 0;
  row.remove_suffix(1);
  std::size_t fields = 1;
  bool quoted = false;
  bool field_start = true;
  // For a"b""c",d the scan sees the doubled quote as one quote, closes the quoted field before the
  // comma, and returns 2; a closing quote followed by anything but a comma or the end gives 0.
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < row.size() && row[i + 1] == '"')
          ++i;
        else if (i + 1 < row.size() && row[i + 1] != ',')
          return 0;
        else
          quoted = false;
      }
    } else if (c == ',') {
      ++fields;
      field_start = true;
      continue;
    } else if (c == '"') {
      if (!field_start)
        return 0;
      quoted = true;
    } else if (c == '\r' || c == '\n') {
      return 0;
    }
    field_start = false;
  }
  return quoted ? 0 : fields;
}

void check_entry(const history::Entry& entry) {
  // Every entry must split into exactly the header's field count, whatever bytes its port or
  // values hold.
  FUZZ_CHECK(csv_field_count(history::csv_row(entry)) == kCsvFields);
  const nlohmann::json json = nlohmann::json::parse(history::json_object(entry), nullptr, false);
  FUZZ_CHECK(!json.is_discarded());
  // Seven keys, the ones json_object writes.
  FUZZ_CHECK(json.size() == 7);
  FUZZ_CHECK(json["sent"].size() == history::kSlotCount);
  FUZZ_CHECK(json["read"].size() == history::kSlotCount);
  FUZZ_CHECK(json["time"] == history::local_time_text(entry));
}

void read_everything(history::Store& store) {
  std::int64_t after_id = 0;
  // A page shorter than kPageSize is the last; otherwise the next page starts after the last id
  // seen.
  for (int pages = 0; pages < kMaxPages; ++pages) {
    const std::vector<history::Entry> page = store.newest_first({}, after_id, kPageSize);
    FUZZ_CHECK(page.size() <= static_cast<std::size_t>(kPageSize));
    for (const history::Entry& entry : page)
      check_entry(entry);
    if (page.size() < static_cast<std::size_t>(kPageSize))
      break;
    after_id = page.back().id;
  }
  store.oldest_first({}, [](const history::Entry& entry) {
    check_entry(entry);
    return true;
  });
  // count and price_steps run only for the checks and faults inside them; their results go unused.
  store.count({});
  history::price_steps(store, {});
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  fuzz::empty_folder();
  const std::filesystem::path file = fuzz::folder() / history::kHistoryFileName;
  const std::string input(fuzz::as_text(data, size));
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(input.data(), 1, input.size(), out);
    std::fclose(out);
  }

  history::Store store(file);
  if (!store.ok()) {
    // A failed open must explain itself in one line.
    FUZZ_CHECK(!store.error().empty());
    FUZZ_CHECK(store.error().find('\n') == std::string::npos);
    return 0;
  }
  // A damaged file is kept byte for byte.
  if (store.moved_aside())
    FUZZ_CHECK(fuzz::contents_of(*store.moved_aside()) == input);
  fuzz::read_everything(store);

  history::Entry entry;
  // A fixed time keeps each run repeatable.
  entry.time = std::chrono::system_clock::time_point(std::chrono::seconds(1'797'105'301));
  entry.sent[0] = "2.59";
  const bool moved_on_opening = store.moved_aside().has_value();
  const std::int64_t before = store.count({});
  const bool counted = store.error().empty();
  // The count must grow by one only when both counts succeed and the record did not move the file
  // aside and start anew.
  if (store.record(entry) && counted && store.moved_aside().has_value() == moved_on_opening) {
    const std::int64_t after = store.count({});
    if (store.error().empty())
      FUZZ_CHECK(after == before + 1);
  }
  fuzz::read_everything(store);
  return 0;
}
