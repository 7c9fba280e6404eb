// The history file on a real disk: what goes in comes out, pages, ranges, files the store may not
// write, damaged files and files it must leave alone, and two writers at once.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <latch>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "history/history.h"
#include "tests/history/history_files.h"
#include "tests/support/file_helpers.h"
#include "tests/support/permissions.h"
#include "tests/support/program_dir.h"

namespace tablo::history {
namespace {

using testing::at_ms;
using testing::query_column;
using testing::read_file;
using testing::sample_entry;
using testing::write_file;

// Everything an entry holds, readable in a failure.
std::string shown(const Entry& entry) {
  // Puts every field in one string, so EXPECT_EQ on two entries shows all fields on a mismatch;
  // set values are quoted so "" and null differ.
  std::ostringstream out;
  out << "#" << entry.id << " "
      << std::chrono::duration_cast<std::chrono::milliseconds>(entry.time.time_since_epoch())
             .count()
      << "ms " << entry.utc_offset_minutes << "min " << action_text(entry.action) << "/"
      << outcome_text(entry.outcome) << " [" << entry.port << "] " << entry.digits;
  for (const SlotValues* values : {&entry.sent, &entry.read}) {
    out << " |";
    for (const auto& value : *values)
      out << " " << (value ? "\"" + *value + "\"" : "null");
  }
  return out.str();
}

// Zeroes the id so an entry read back can equal shown() of the entry it was recorded from, when
// that entry's id is 0.
std::string shown_without_id(Entry entry) {
  entry.id = 0;
  return shown(entry);
}

// The callback returns true to keep going; the EXPECT fails the test if oldest_first itself
// reports failure.
std::vector<Entry> oldest_first(Store& store, const Range& range = {}) {
  std::vector<Entry> entries;
  EXPECT_TRUE(store.oldest_first(range, [&](const Entry& entry) {
    entries.push_back(entry);
    return true;
  })) << store.error();
  return entries;
}

// Every page of newest_first, `limit` at a time, until one comes back short.
std::vector<Entry> all_pages(Store& store, const Range& range, int limit) {
  // Each page asks for entries after the last id seen, ending on a short page; with 30 entries and
  // limit 30 a second, empty page ends it, with limit 31 the first page is already short.
  std::vector<Entry> entries;
  std::int64_t after_id = 0;
  // The cap of 1000 pages stops a store that keeps returning full pages from hanging the test.
  for (int pages = 0; pages < 1000; ++pages) {
    const std::vector<Entry> page = store.newest_first(range, after_id, limit);
    EXPECT_LE(page.size(), static_cast<std::size_t>(limit));
    entries.insert(entries.end(), page.begin(), page.end());
    if (page.size() < static_cast<std::size_t>(limit))
      break;
    after_id = page.back().id;
  }
  return entries;
}

std::vector<std::string> folder_listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every test gets a fresh ProgramDir, and file() is the history file inside it.
class HistoryStore : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir.path() / kHistoryFileName; }

  testing::ProgramDir dir;
};

// Twelve entries, one for each of the three actions with each of the four outcomes, each differing
// in time, offset, port, digits and which values are set.
TEST_F(HistoryStore, EveryActionAndOutcomeComesBackAsRecorded) {
  std::vector<Entry> recorded;
  int row = 0;
  for (const Action action : {Action::Write, Action::Read, Action::TestPattern}) {
    for (const Outcome outcome :
         {Outcome::Verified, Outcome::ConnectionError, Outcome::DataError, Outcome::NoTablo}) {
      Entry entry;
      // Milliseconds kept, offsets either side of UTC.
      entry.time = at_ms(1'797'105'301'000 + row * 60'001);
      // Offsets from -720 to 779 minutes: row 0 gives -720, row 8 gives 56, row 11 gives 347.
      entry.utc_offset_minutes = row * 97 % 1500 - 720;
      entry.action = action;
      entry.outcome = outcome;
      // Row 0 records an empty port, so an empty text survives the trip too.
      entry.port = row == 0 ? "" : "COM" + std::to_string(row + 2);
      entry.digits = 1 + row % 5;
      for (int slot = 0; slot < kSlotCount; ++slot) {
        // Different modulo tests for sent and read make sets and nulls fall in different slots
        // from row to row.
        if ((row + slot) % 3 != 0)
          entry.sent[slot] = std::to_string(row) + "." + std::to_string(slot);
        if ((row + slot) % 4 != 0)
          entry.read[slot] = std::to_string(slot) + "." + std::to_string(row);
      }
      // An empty text is not the same as none.
      entry.read[row % kSlotCount] = "";
      recorded.push_back(entry);
      ++row;
    }
  }
  {
    // The store is closed at the end of this block, so the entries are read back through a store
    // opened afresh.
    Store store(file());
    ASSERT_TRUE(store.ok()) << store.error();
    for (const Entry& entry : recorded)
      ASSERT_TRUE(store.record(entry)) << store.error();
  }

  Store reopened(file());
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  const std::vector<Entry> read = oldest_first(reopened);
  ASSERT_EQ(read.size(), recorded.size());
  std::set<std::int64_t> ids;
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Times rise with row, so oldest_first must return them in the order recorded.
    EXPECT_EQ(shown_without_id(read[i]), shown(recorded[i]));
    ids.insert(read[i].id);
  }
  // Every entry received an id of its own.
  EXPECT_EQ(ids.size(), read.size());
  // The file itself says what it holds, for anyone who opens it with sqlite3.
  EXPECT_EQ(query_column(file(),
                         "SELECT local_time || ' ' || action || ' ' || outcome FROM entries "
                         "WHERE id = " +
                             std::to_string(read[0].id)),
            std::vector<std::string>{local_time_text(recorded[0]) + " write verified"});
  // WAL mode and user_version 1 are checked in the file itself, not through the store.
  EXPECT_EQ(query_column(file(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(query_column(file(), "PRAGMA user_version"), std::vector<std::string>{"1"});
}

TEST_F(HistoryStore, NewestFirstPagesThroughTiesAndRanges) {
  Store store(file());
  ASSERT_TRUE(store.ok()) << store.error();
  // Times out of recording order, three entries to each time, so that ties run across pages.
  std::vector<Entry> entries;
  for (int i = 0; i < 30; ++i) {
    Entry entry = sample_entry();
    // Times are 1,000,000 ms plus (i * 7 % 10) seconds: i = 0, 10 and 20 share 1,000,000, i = 1,
    // 11 and 21 share 1,007,000, and so on for all ten times.
    entry.time = at_ms(1'000'000 + (i * 7 % 10) * 1000);
    entry.port = "COM" + std::to_string(i);
    entries.push_back(entry);
  }
  // The first ten go in through record_all, the rest one at a time, so both paths have to produce
  // the same ordering.
  ASSERT_TRUE(store.record_all({entries.begin(), entries.begin() + 10})) << store.error();
  for (auto entry = entries.begin() + 10; entry != entries.end(); ++entry)
    ASSERT_TRUE(store.record(*entry)) << store.error();

  std::vector<Entry> expected = oldest_first(store);
  ASSERT_EQ(expected.size(), entries.size());
  // Reversed, oldest_first gives the newest-first order that every page walk below is compared
  // with.
  std::reverse(expected.begin(), expected.end());
  for (std::size_t i = 1; i < expected.size(); ++i) {
    ASSERT_TRUE(expected[i - 1].time > expected[i].time ||
                (expected[i - 1].time == expected[i].time && expected[i - 1].id > expected[i].id))
        << "oldest_first is not in time order, ties by id";
  }

  const auto shown_all = [](const std::vector<Entry>& list) {
    std::vector<std::string> texts;
    for (const Entry& entry : list)
      texts.push_back(shown(entry));
    return texts;
  };
  // Limits of 1 and 4 split groups of tied times across pages; 30 fills exactly one page; 31 is
  // more than there are.
  for (const int limit : {1, 4, 30, 31}) {
    SCOPED_TRACE("pages of " + std::to_string(limit));
    EXPECT_EQ(shown_all(all_pages(store, {}, limit)), shown_all(expected));
  }
  EXPECT_EQ(store.count({}), 30);

  // From a time that three entries share; half a millisecond later leaves them out.
  for (const auto& [since, count] :
       {std::pair{at_ms(1'005'000), 15},
        std::pair{at_ms(1'005'000) + std::chrono::microseconds(500), 12},
        std::pair{at_ms(2'000'000), 0}}) {
    // The expected list is filtered here independently of the store: from 1,005,000 ms the offsets
    // 5 to 9 seconds count, 5 times × 3 = 15; half a millisecond later the 5-second group drops
    // out, leaving 12; 2,000,000 ms is after all of them.
    const Range range{since};
    std::vector<Entry> in_range;
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(in_range),
                 [&](const Entry& entry) { return entry.time >= since; });
    ASSERT_EQ(in_range.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(store.count(range), count);
    EXPECT_EQ(shown_all(all_pages(store, range, 4)), shown_all(in_range));
    std::vector<Entry> oldest = oldest_first(store, range);
    std::reverse(oldest.begin(), oldest.end());
    EXPECT_EQ(shown_all(oldest), shown_all(in_range));
  }

  int seen = 0;
  // The callback returns false on its fifth call; that ends the walk while oldest_first still
  // reports success.
  EXPECT_TRUE(store.oldest_first({}, [&](const Entry&) { return ++seen < 5; }));
  EXPECT_EQ(seen, 5) << "stops when told";
  // A limit of 0 returns no entries.
  EXPECT_TRUE(store.newest_first({}, 0, 0).empty());
}

// Each row leaves the store unable to write; the store says why, throws nothing and changes
// nothing in the folder.
struct UnwritableRow {
  // name is the test name and what PrintTo shows; error is expected after the file name and ": "
  // in store.error().
  const char* name;
  std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file)>
      prepare;
  const char* error;
};

// Makes gtest print a row by its name rather than its bytes.
void PrintTo(const UnwritableRow& row, std::ostream* out) {
  *out << row.name;
}

class UnwritableHistory : public HistoryStore,
                          public ::testing::WithParamInterface<UnwritableRow> {};

// The folder listing and file contents are taken after prepare, so only changes made by the store
// count.
TEST_P(UnwritableHistory, LeavesTheStoreNotOkAndTheFolderAsItWas) {
  const std::filesystem::path folder = dir.path() / "program";
  std::filesystem::create_directories(folder);
  const std::filesystem::path history = folder / kHistoryFileName;
  GetParam().prepare(folder, history);
  const std::vector<std::string> listing = folder_listing(folder);
  const std::string contents =
      std::filesystem::is_regular_file(history) ? read_file(history) : std::string();

  {
    const testing::WithoutPermissionOverride as_a_user;
    Store store(history);
    // Every call on a store that failed to open reports failure quietly: false, 0 or an empty
    // list.
    EXPECT_FALSE(store.ok());
    EXPECT_EQ(store.error(), std::string(kHistoryFileName) + ": " + GetParam().error);
    EXPECT_FALSE(store.moved_aside());
    EXPECT_FALSE(store.record(sample_entry()));
    EXPECT_FALSE(store.record_all({sample_entry()}));
    EXPECT_EQ(store.count({}), 0);
    EXPECT_TRUE(store.newest_first({}, 0, 10).empty());
    EXPECT_FALSE(store.oldest_first({}, [](const Entry&) { return true; }));
  }

  // Full permissions are given back so the folder can be listed and read, even in the read-only
  // rows.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(folder_listing(folder), listing);
  if (std::filesystem::is_regular_file(history)) {
    // Compared with == so that a mismatch does not print the file's bytes.
    EXPECT_TRUE(read_file(history) == contents) << "the file changed";
  }
}

// Leaves a real history file with one entry, for rows that need one before the permissions are
// taken away.
void record_one(const std::filesystem::path& file) {
  Store store(file);
  ASSERT_TRUE(store.ok()) << store.error();
  ASSERT_TRUE(store.record(sample_entry())) << store.error();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnwritableHistory,
    ::testing::Values(
        UnwritableRow{"read-only folder",
                      [](const std::filesystem::path& folder, const std::filesystem::path&) {
                        // Read and execute only: the folder can be searched but no file can be
                        // created in it.
                        std::filesystem::permissions(folder,
                                                     std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
                      },
                      "Permission denied"},
        UnwritableRow{"read-only file",
                      [](const std::filesystem::path&, const std::filesystem::path& file) {
                        record_one(file);
                        // Only the file is made read-only; its folder stays writable.
                        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
                      },
                      "Permission denied"},
        // The file may be written, but its log beside it may not be made.
        UnwritableRow{"history in a read-only folder",
                      [](const std::filesystem::path& folder, const std::filesystem::path& file) {
                        record_one(file);
                        // Here the file keeps its write permission and only the folder loses it,
                        // so the failure reported is SQLite's rather than the system's.
                        std::filesystem::permissions(folder,
                                                     std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
                      },
                      "attempt to write a readonly database"},
        UnwritableRow{"a directory in its place",
                      [](const std::filesystem::path&, const std::filesystem::path& file) {
                        // A directory with something inside takes the history file's name.
                        std::filesystem::create_directories(file / "inside");
                      },
                      "Is a directory"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "read-only folder" becomes
      // "read_only_folder".
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

// Inside the limit's scope both record paths fail with SQLite's disk I/O error; after it a record
// works, error() is cleared, and the count of 2 shows that none of the failed entries was kept.
TEST_F(HistoryStore, ARecordThatFailsForAFullDiskIsTriedAgainLater) {
  Store store(file());
  ASSERT_TRUE(store.ok()) << store.error();
  ASSERT_TRUE(store.record(sample_entry())) << store.error();
  {
    const testing::FileSizeLimit full_disk(1);
    EXPECT_FALSE(store.record(sample_entry()));
    EXPECT_EQ(store.error(), std::string(kHistoryFileName) + ": disk I/O error");
    EXPECT_FALSE(store.record_all({sample_entry(), sample_entry()}));
  }
  EXPECT_TRUE(store.record(sample_entry())) << store.error();
  EXPECT_EQ(store.error(), "");
  EXPECT_EQ(store.count({}), 2);
  EXPECT_FALSE(store.moved_aside());
  EXPECT_EQ(query_column(file(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// A file that is not a database, or one whose pages were overwritten, goes aside with its log as
// it was, and a new history starts in its place.
struct DamageRow {
  const char* name;
  std::function<void(const std::filesystem::path& file)> damage;
};

void PrintTo(const DamageRow& row, std::ostream* out) {
  *out << row.name;
}

class DamagedHistory : public HistoryStore, public ::testing::WithParamInterface<DamageRow> {};

// A linear congruential sequence: the same size and seed always give the same bytes, which is how
// the test checks that an aside file holds exactly what was written.
std::string garbage(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// Replaces bytes in place without changing the file's size; the ASSERT stops a write past its end.
void overwrite(const std::filesystem::path& file, std::size_t offset, const std::string& bytes) {
  std::string contents = read_file(file);
  ASSERT_GE(contents.size(), offset + bytes.size());
  contents.replace(offset, bytes.size(), bytes);
  write_file(file, contents);
}

// Writes count copies of the sample entry in one record_all.
void record_many(const std::filesystem::path& file, int count) {
  Store store(file);
  ASSERT_TRUE(store.ok()) << store.error();
  ASSERT_TRUE(store.record_all(std::vector<Entry>(count, sample_entry()))) << store.error();
}

// Offsets in the damage rows are multiples of this 4096-byte page.
constexpr std::size_t kPageSize = 4096;

TEST_P(DamagedHistory, GoesAsideWithItsLogAndANewOneStarts) {
  // Damage happens before any store opens the file.
  GetParam().damage(file());
  // SQLite's index of the log (-shm) is rebuilt from the log, so it goes along but may change.
  std::map<std::string, std::string> damaged;
  // "" is the history file itself and "-wal" its log; the -shm file is deliberately left out of
  // the comparison.
  for (const char* suffix : {"", "-wal"}) {
    const std::filesystem::path companion = file().string() + suffix;
    if (std::filesystem::exists(companion))
      damaged[suffix] = read_file(companion);
  }

  std::filesystem::path aside;
  {
    Store store(file());
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(store.moved_aside());
    aside = *store.moved_aside();
    // The damaged file is renamed inside the same folder, not moved elsewhere.
    EXPECT_EQ(aside.parent_path(), dir.path());
    EXPECT_TRUE(std::regex_match(aside.filename().string(),
                                 std::regex(R"(Tablo_history\.sqlite\.damaged-\d{8}-\d{6})")))
        << aside;
    // The aside file and its log, under the same suffix, must hold exactly the damaged bytes.
    for (const auto& [suffix, contents] : damaged)
      EXPECT_TRUE(read_file(aside.string() + suffix) == contents) << "the file" << suffix;

    // The new history starts empty and accepts entries.
    EXPECT_EQ(store.count({}), 0);
    ASSERT_TRUE(store.record(sample_entry())) << store.error();
    EXPECT_EQ(store.count({}), 1);
  }

  // Damaged again: a second name, the first one kept.
  write_file(file(), garbage(3 * kPageSize, 99));
  // A second damage gives a second aside name, while the first aside file keeps its contents.
  Store again(file());
  ASSERT_TRUE(again.ok()) << again.error();
  ASSERT_TRUE(again.moved_aside());
  EXPECT_NE(*again.moved_aside(), aside);
  EXPECT_TRUE(read_file(*again.moved_aside()) == garbage(3 * kPageSize, 99));
  EXPECT_TRUE(read_file(aside) == damaged[""]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedHistory,
    ::testing::Values(DamageRow{"garbage",
                                [](const std::filesystem::path& file) {
                                  write_file(file, garbage(5000, 1));
                                }},
                      DamageRow{"garbage with a log",
                                [](const std::filesystem::path& file) {
                                  write_file(file, garbage(5000, 2));
                                  write_file(file.string() + "-wal", garbage(700, 3));
                                  write_file(file.string() + "-shm", garbage(32768, 4));
                                }},
                      DamageRow{"a history with pages overwritten",
                                [](const std::filesystem::path& file) {
                                  // 400 entries make the file longer than eight pages; bytes 8192
                                  // to 20479, pages 2 to 4 counting from 0, are then overwritten
                                  // with garbage.
                                  record_many(file, 400);
                                  ASSERT_GT(std::filesystem::file_size(file), 8 * kPageSize);
                                  overwrite(file, 2 * kPageSize, garbage(3 * kPageSize, 5));
                                }},
                      DamageRow{"a history with one leaf zeroed",
                                [](const std::filesystem::path& file) {
                                  record_many(file, 400);
                                  // The first 8 bytes of page 5 stay and the rest of that page
                                  // becomes zero.
                                  overwrite(file, 5 * kPageSize + 8,
                                            std::string(kPageSize - 8, '\0'));
                                }}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

// The damage is found only when the store next writes: the record still succeeds, the damaged file
// goes aside, and the new history holds just this entry.
TEST_F(HistoryStore, DamageFoundWhileRecordingGoesAsideAndTheEntryIsKept) {
  record_many(file(), 400);
  Store store(file());
  ASSERT_TRUE(store.ok()) << store.error();
  // Another program writes (so the store reads the file afresh), then the table's pages are
  // spoiled under the store.
  ASSERT_EQ(testing::execute(file(), "PRAGMA user_version = 1"), "");
  // Bytes 4096 to 8191, page 1 counting from 0, are overwritten after the other program's write.
  ASSERT_NO_FATAL_FAILURE(overwrite(file(), 1 * kPageSize, garbage(kPageSize, 7)));
  // A snapshot of the damaged file, to compare with the aside copy.
  const std::string damaged = read_file(file());

  Entry entry = sample_entry();
  entry.port = "COM9";
  EXPECT_TRUE(store.record(entry)) << store.error();
  ASSERT_TRUE(store.moved_aside());
  EXPECT_TRUE(read_file(*store.moved_aside()) == damaged);
  const std::vector<Entry> entries = oldest_first(store);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].port, "COM9");
}

// Files the store must not take over: it says so and changes nothing.
struct ForeignRow {
  // sql builds the file from scratch; error is what follows the file name and ": " in
  // store.error().
  const char* name;
  const char* sql;
  const char* error;
};

void PrintTo(const ForeignRow& row, std::ostream* out) {
  *out << row.name;
}

class ForeignHistory : public HistoryStore, public ::testing::WithParamInterface<ForeignRow> {};

TEST_P(ForeignHistory, IsLeftAsItIs) {
  // execute creates the file and runs the row's SQL; the snapshot and listing are taken
  // afterwards.
  ASSERT_EQ(testing::execute(file(), GetParam().sql), "");
  const std::string contents = read_file(file());
  const std::vector<std::string> listing = folder_listing(dir.path());

  {
    Store store(file());
    EXPECT_FALSE(store.ok());
    EXPECT_EQ(store.error(), std::string(kHistoryFileName) + ": " + GetParam().error);
    EXPECT_FALSE(store.moved_aside());
    EXPECT_FALSE(store.record(sample_entry()));
  }
  // Beyond an unchanged file, no file with "damaged" in its name may appear, and the notes row
  // must still be there.
  EXPECT_TRUE(read_file(file()) == contents) << "the file changed";
  for (const std::string& name : folder_listing(dir.path()))
    EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
  EXPECT_EQ(query_column(file(), "SELECT count(*) FROM notes"), std::vector<std::string>{"1"});
}

// Each row writes a file the store must refuse: a higher user_version, a negative one, or version
// 1 without the entries table.
INSTANTIATE_TEST_SUITE_P(
    Rows, ForeignHistory,
    ::testing::Values(
        ForeignRow{"newer",
                   "PRAGMA journal_mode = WAL; CREATE TABLE notes (text); "
                   "INSERT INTO notes VALUES ('from the future'); PRAGMA user_version = 2;",
                   "written by a newer uploader (history version 2, this one knows up to 1); left "
                   "as it is"},
        // Found by fuzzing: the version counted the migration steps from below the first.
        ForeignRow{"a version below zero",
                   "CREATE TABLE notes (text); INSERT INTO notes VALUES ('odd'); "
                   "PRAGMA user_version = -327679;",
                   "its history version -327679 is none an uploader writes; left as it is"},
        ForeignRow{"our version without our table",
                   "CREATE TABLE notes (text); INSERT INTO notes VALUES ('mine'); "
                   "PRAGMA user_version = 1;",
                   "no such table: entries"}),
    [](const auto& info) {
      // The same name cleanup as the other suites, so "a version below zero" becomes
      // "a_version_below_zero".
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

TEST_F(HistoryStore, TwoStoresWritingTheSameFileAtOnceLoseNothing) {
  constexpr int kEach = 60;
  // Both threads open their stores only once both have arrived, so the opens and writes overlap.
  std::latch start(2);
  std::atomic<int> failures = 0;
  const auto writer = [&](const std::string& port) {
    start.arrive_and_wait();
    Store store(file());
    if (!store.ok()) {
      ADD_FAILURE() << store.error();
      ++failures;
      return;
    }
    for (int i = 0; i < kEach; ++i) {
      Entry entry = sample_entry();
      entry.port = port;
      entry.sent[0] = std::to_string(i);
      // For i = 9, 19, ..., 59, six of the sixty, the entry goes through record_all instead of
      // record.
      if (!(i % 10 == 9 ? store.record_all({entry}) : store.record(entry))) {
        ADD_FAILURE() << port << " " << i << ": " << store.error();
        ++failures;
      }
    }
  };
  std::thread first(writer, "COM3");
  std::thread second(writer, "COM4");
  first.join();
  second.join();
  ASSERT_EQ(failures, 0);

  Store store(file());
  std::map<std::string, std::vector<std::string>> written;
  for (const Entry& entry : oldest_first(store))
    written[entry.port].push_back(*entry.sent[0]);
  ASSERT_EQ(written.size(), 2u);
  // sample_entry gives every entry the same time, so oldest_first orders them by id; each port
  // must show 0 to 59 in the order its thread wrote them.
  for (const auto& [port, values] : written) {
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kEach)) << port;
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(values[i], std::to_string(i)) << port;
  }
}

}  // namespace
}  // namespace tablo::history
