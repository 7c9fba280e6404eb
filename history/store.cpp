// The history file: opening it (settings, schema versions, damage), writing entries and reading
// them back.

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/local_time.h"
#include "history/history.h"

namespace tablo::history {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// The window and a scripted run may write the same file; one waits for the other this long.
constexpr int kBusyTimeoutMs = 5000;

// The schema, one step per version: step i takes a file from version i to version i + 1, and the
// file's user_version counts the steps it has had. A new version is one more step; a step once
// released never changes, since files out there have had it.
constexpr std::array<const char*, 1> kSchemaSteps = {
    R"sql(
CREATE TABLE entries (
  id INTEGER PRIMARY KEY,
  time_ms INTEGER NOT NULL,  -- UTC, milliseconds since 1970-01-01
  utc_offset_minutes INTEGER NOT NULL,
  local_time TEXT NOT NULL,
  action TEXT NOT NULL,
  outcome TEXT NOT NULL,
  port TEXT NOT NULL,
  digits INTEGER NOT NULL,
  sent_1 TEXT, sent_2 TEXT, sent_3 TEXT, sent_4 TEXT, sent_5 TEXT,
  sent_6 TEXT, sent_7 TEXT, sent_8 TEXT, sent_9 TEXT, sent_10 TEXT,
  read_1 TEXT, read_2 TEXT, read_3 TEXT, read_4 TEXT, read_5 TEXT,
  read_6 TEXT, read_7 TEXT, read_8 TEXT, read_9 TEXT, read_10 TEXT
);
-- Newest or oldest first, ties by id; action and outcome let count() and the filter of unknown
-- texts read the index alone.
CREATE INDEX entries_by_time ON entries (time_ms, id, action, outcome);
)sql",
};
constexpr int kSchemaVersion = static_cast<int>(kSchemaSteps.size());

constexpr std::array kActions = {Action::Write, Action::Read, Action::TestPattern};
constexpr std::array kOutcomes = {Outcome::Verified, Outcome::ConnectionError, Outcome::DataError,
                                  Outcome::NoTablo};

// The earliest and latest times an entry can hold; a damaged file may store any number.
constexpr std::int64_t kEarliestMs =
    std::chrono::duration_cast<milliseconds>(system_clock::duration::min()).count();
constexpr std::int64_t kLatestMs =
    std::chrono::duration_cast<milliseconds>(system_clock::duration::max()).count();

bool is_damage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string message_for(sqlite3* db, int code) {
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

std::string slot_columns(std::string_view prefix) {
  std::string columns;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    if (slot > 1)
      columns += ", ";
    columns += prefix;
    columns += std::to_string(slot);
  }
  return columns;
}

// Columns of an entry as read_entry() takes them.
const std::string& entry_columns() {
  static const std::string columns =
      "id, time_ms, utc_offset_minutes, action, outcome, port, digits, " + slot_columns("sent_") +
      ", " + slot_columns("read_");
  return columns;
}
constexpr int kFirstSentColumn = 7;
constexpr int kFirstReadColumn = kFirstSentColumn + kSlotCount;

const std::string& insert_sql() {
  static const std::string sql = [] {
    std::string text =
        "INSERT INTO entries (time_ms, utc_offset_minutes, local_time, action, outcome, port, "
        "digits, " +
        slot_columns("sent_") + ", " + slot_columns("read_") + ") VALUES (?";
    for (int parameter = 2; parameter <= 7 + 2 * kSlotCount; ++parameter)
      text += ", ?";
    return text + ")";
  }();
  return sql;
}

std::string quoted(std::string_view text) {
  std::string sql = "'";
  for (const char c : text) {
    sql += c;
    if (c == '\'')
      sql += '\'';
  }
  return sql + "'";
}

// Rows whose action or outcome this program does not know (a damaged file) are left out of every
// query alike, so that counts and pages agree.
const std::string& entry_filter() {
  static const std::string filter = [] {
    std::string text = "action IN (";
    for (const Action action : kActions)
      text += (action == kActions.front() ? "" : ", ") + quoted(action_text(action));
    text += ") AND outcome IN (";
    for (const Outcome outcome : kOutcomes)
      text += (outcome == kOutcomes.front() ? "" : ", ") + quoted(outcome_text(outcome));
    return text + ")";
  }();
  return filter;
}

std::int64_t since_ms(const Range& range) {
  if (!range.since)
    return std::numeric_limits<std::int64_t>::min();
  // Stored times are whole milliseconds: an entry is at or after `since` when its millisecond is
  // at or after the one `since` falls in, rounded up.
  return std::chrono::ceil<milliseconds>(range.since->time_since_epoch()).count();
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    code_ = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_OK when it was prepared.
  int code() const { return code_; }
  sqlite3_stmt* get() const { return statement_; }

  void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  void bind(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  void bind(int index, const std::optional<std::string>& text) {
    if (text)
      bind(index, std::string_view(*text));
    else
      sqlite3_bind_null(statement_, index);
  }
  int step() { return sqlite3_step(statement_); }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int code_ = SQLITE_OK;
};

std::string_view column_text(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  if (text == nullptr)
    return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
}

int column_int(sqlite3_stmt* row, int column) {
  return static_cast<int>(std::clamp<std::int64_t>(sqlite3_column_int64(row, column),
                                                   std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

Entry read_entry(sqlite3_stmt* row) {
  Entry entry;
  entry.id = sqlite3_column_int64(row, 0);
  const std::int64_t ms =
      std::clamp<std::int64_t>(sqlite3_column_int64(row, 1), kEarliestMs, kLatestMs);
  entry.time = system_clock::time_point(milliseconds(ms));
  entry.utc_offset_minutes = column_int(row, 2);
  // The query's filter keeps only known texts.
  entry.action = action_from_text(column_text(row, 3)).value_or(Action::Read);
  entry.outcome = outcome_from_text(column_text(row, 4)).value_or(Outcome::DataError);
  entry.port = std::string(column_text(row, 5));
  entry.digits = column_int(row, 6);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (sqlite3_column_type(row, kFirstSentColumn + slot) != SQLITE_NULL)
      entry.sent[slot] = std::string(column_text(row, kFirstSentColumn + slot));
    if (sqlite3_column_type(row, kFirstReadColumn + slot) != SQLITE_NULL)
      entry.read[slot] = std::string(column_text(row, kFirstReadColumn + slot));
  }
  return entry;
}

void bind_entry(Statement& insert, const Entry& entry) {
  insert.bind(1, std::chrono::floor<milliseconds>(entry.time.time_since_epoch()).count());
  insert.bind(2, std::int64_t{entry.utc_offset_minutes});
  const std::string local_time = local_time_text(entry);
  insert.bind(3, std::string_view(local_time));
  insert.bind(4, action_text(entry.action));
  insert.bind(5, outcome_text(entry.outcome));
  insert.bind(6, std::string_view(entry.port));
  insert.bind(7, std::int64_t{entry.digits});
  for (int slot = 0; slot < kSlotCount; ++slot) {
    insert.bind(8 + slot, entry.sent[slot]);
    insert.bind(8 + kSlotCount + slot, entry.read[slot]);
  }
}

// rename() that never replaces a file already at `to`: a damaged history moved aside earlier is
// kept.
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return -1;
  // A file system without RENAME_NOREPLACE: look first.
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

bool anything_at(const std::filesystem::path& path) {
  struct stat existing {};
  return ::lstat(path.c_str(), &existing) == 0;
}

std::filesystem::path with_suffix(std::filesystem::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

// SQLite's companions of a database file, which belong to it: the write-ahead log and its index.
constexpr std::array<std::string_view, 2> kCompanionSuffixes = {"-wal", "-shm"};

}  // namespace

struct Store::Impl {
  enum class Opened {
    Ok,
    Damaged,
    Failed,
  };

  std::filesystem::path file;
  sqlite3* db = nullptr;
  bool ok = false;
  std::string error;
  std::optional<std::filesystem::path> moved_aside;
  // What showed the file damaged, for the error when it cannot be moved aside.
  std::string damage;
  std::optional<Statement> begin_write;
  std::optional<Statement> insert_entry;
  std::optional<Statement> commit_write;

  explicit Impl(std::filesystem::path history_file) : file(std::move(history_file)) {}
  ~Impl() { close(); }

  std::string name() const { return file.filename().string(); }
  // error() is one line; SQLite's check may report over several.
  void fail(std::string_view reason) {
    error = name() + ": " + std::string(reason);
    std::replace_if(
        error.begin(), error.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  }

  // Sets error from the connection's last message (or from `code` without a connection); a
  // damaged file is not yet an error, as it is moved aside and started anew.
  Opened failed(int code) {
    const std::string message = message_for(db, code);
    if (is_damage(code)) {
      damage = message;
      return Opened::Damaged;
    }
    fail(message);
    return Opened::Failed;
  }

  int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  void roll_back() {
    if (db != nullptr && sqlite3_get_autocommit(db) == 0)
      exec("ROLLBACK");
  }

  int read_user_version(int& version) {
    Statement pragma(db, "PRAGMA user_version");
    if (pragma.code() != SQLITE_OK)
      return pragma.code();
    const int code = pragma.step();
    if (code != SQLITE_ROW)
      return code;
    version = sqlite3_column_int(pragma.get(), 0);
    return SQLITE_OK;
  }

  // SQLite's look over every page: "ok", or the first fault it found.
  int quick_check(std::string& result) {
    Statement check(db, "PRAGMA quick_check(1)");
    const int code = check.code() == SQLITE_OK ? check.step() : check.code();
    if (code != SQLITE_ROW)
      return code;
    result = column_text(check.get(), 0);
    return SQLITE_OK;
  }

  // A version above ours is a newer uploader's; one below zero is nobody's (the migration steps
  // are counted from zero, so it must never index them).
  Opened unknown_version(int version) {
    if (version < 0)
      fail("its history version " + std::to_string(version) +
           " is none an uploader writes; left as it is");
    else
      fail("written by a newer uploader (history version " + std::to_string(version) +
           ", this one knows up to " + std::to_string(kSchemaVersion) + "); left as it is");
    return Opened::Failed;
  }

  // Opens the file and makes it ready to record; on Damaged and Failed the connection is still
  // open and close() ends it.
  Opened open() {
    // Our own attempt names what stands in the way (a directory, a folder or file we may not
    // write) more plainly than SQLite's "unable to open database file".
    const int probe = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (probe < 0) {
      fail(std::strerror(errno));
      return Opened::Failed;
    }
    struct stat status {};
    const bool regular = ::fstat(probe, &status) == 0 && S_ISREG(status.st_mode);
    ::close(probe);
    if (!regular) {
      fail("not a regular file");
      return Opened::Failed;
    }

    int code =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK)
      return failed(code);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A damaged file may hold anything in its schema: its views and triggers get no say.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) {
      fail(sqlite3_errstr(SQLITE_READONLY));
      return Opened::Failed;
    }

    // The first read: a file that is not a database says so here.
    int version = 0;
    code = read_user_version(version);
    if (code != SQLITE_OK)
      return failed(code);
    if (version < 0 || version > kSchemaVersion)
      return unknown_version(version);

    std::string check;
    if ((code = quick_check(check)) != SQLITE_OK)
      return failed(code);
    if (check != "ok") {
      damage = "failed its check: " + check;
      return Opened::Damaged;
    }

    // A file of our version whose table is not ours is not taken over, nor switched to WAL.
    if (version == kSchemaVersion && (code = has_entries_table()) != SQLITE_OK)
      return failed(code);
    if ((code = exec("PRAGMA journal_mode = WAL")) != SQLITE_OK)
      return failed(code);
    // A commit returns once the log is on the disk: a recorded price survives a power cut.
    if ((code = exec("PRAGMA synchronous = FULL")) != SQLITE_OK)
      return failed(code);
    if (version < kSchemaVersion) {
      const Opened migrated = migrate();
      if (migrated != Opened::Ok)
        return migrated;
      if ((code = has_entries_table()) != SQLITE_OK)
        return failed(code);
    }
    return Opened::Ok;
  }

  int has_entries_table() {
    return Statement(db, "SELECT " + entry_columns() + " FROM entries LIMIT 0").code();
  }

  // Brings the file up to kSchemaVersion, all steps or none. Another program may be doing the
  // same: the write lock comes first, then the version is read again.
  Opened migrate() {
    int code = exec("BEGIN IMMEDIATE");
    if (code != SQLITE_OK)
      return failed(code);
    int version = 0;
    code = read_user_version(version);
    if (code == SQLITE_OK && (version < 0 || version > kSchemaVersion)) {
      roll_back();
      return unknown_version(version);
    }
    for (int step = version; code == SQLITE_OK && step < kSchemaVersion; ++step)
      code = exec(kSchemaSteps[step]);
    if (code == SQLITE_OK && version != kSchemaVersion) {
      const std::string set_version = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
      code = exec(set_version.c_str());
    }
    if (code == SQLITE_OK)
      code = exec("COMMIT");
    if (code != SQLITE_OK) {
      const Opened result = failed(code);
      roll_back();
      return result;
    }
    return Opened::Ok;
  }

  void close() {
    begin_write.reset();
    insert_entry.reset();
    commit_write.reset();
    if (db == nullptr)
      return;
    // A file that is damaged, newer or not ours is left as it was found: no checkpoint folds its
    // log into it.
    if (!ok)
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
    db = nullptr;
  }

  // Renames the damaged file with its log to "<file>.damaged-<local time>[-n]"; never deletes or
  // replaces a file.
  bool move_aside() {
    const std::string stamp = base::local_time_text(system_clock::now(), ".damaged-%Y%m%d-%H%M%S");
    for (int attempt = 1; attempt <= 100; ++attempt) {
      std::string suffix = stamp;
      if (attempt > 1) {
        suffix += '-';
        suffix += std::to_string(attempt);
      }
      const std::filesystem::path aside = with_suffix(file, suffix);
      if (anything_at(aside) ||
          std::ranges::any_of(kCompanionSuffixes, [&](std::string_view companion) {
            return anything_at(with_suffix(aside, companion));
          }))
        continue;
      // The log first: a log left behind would be read into the new file of the same name.
      for (const std::string_view suffix : kCompanionSuffixes) {
        const std::filesystem::path companion = with_suffix(file, suffix);
        if (anything_at(companion) &&
            rename_without_replacing(companion, with_suffix(aside, suffix)) != 0) {
          fail("damaged (" + damage + ") and cannot be moved aside: " + std::strerror(errno));
          return false;
        }
      }
      if (rename_without_replacing(file, aside) != 0) {
        fail("damaged (" + damage + ") and cannot be moved aside: " + std::strerror(errno));
        return false;
      }
      moved_aside = aside;
      return true;
    }
    fail("damaged (" + damage + ") and no free name to move it aside to");
    return false;
  }

  // After damage: the file goes aside and a new one takes its place.
  bool start_again() {
    ok = false;
    close();
    if (!move_aside())
      return false;
    const Opened opened = open();
    if (opened == Opened::Damaged)
      fail("a new file is damaged at once: " + damage);
    if (opened != Opened::Ok) {
      close();
      return false;
    }
    ok = true;
    return true;
  }

  // The statements of a write, prepared once for the connection: preparing the insert costs
  // several times what running it does.
  int prepare_writes() {
    for (auto& [statement, sql] : {std::pair{&begin_write, std::string("BEGIN IMMEDIATE")},
                                   std::pair{&insert_entry, insert_sql()},
                                   std::pair{&commit_write, std::string("COMMIT")}}) {
      if (!*statement)
        statement->emplace(db, sql);
      if (const int code = (*statement)->code(); code != SQLITE_OK) {
        statement->reset();
        return code;
      }
    }
    return SQLITE_OK;
  }

  // Runs a statement that returns no rows and makes it ready to run again.
  static int run(Statement& statement) {
    int code = statement.step();
    if (code == SQLITE_DONE)
      code = SQLITE_OK;
    sqlite3_reset(statement.get());
    return code;
  }

  // One transaction; on failure error is set and nothing of it stays.
  int insert(std::span<const Entry> entries) {
    int code = prepare_writes();
    if (code == SQLITE_OK)
      code = run(*begin_write);
    for (std::size_t i = 0; code == SQLITE_OK && i < entries.size(); ++i) {
      bind_entry(*insert_entry, entries[i]);
      code = run(*insert_entry);
    }
    if (code == SQLITE_OK)
      code = run(*commit_write);
    if (code != SQLITE_OK) {
      fail(message_for(db, code));
      roll_back();
    }
    return code;
  }

  bool write(std::span<const Entry> entries) {
    if (!ok)
      return false;
    const int code = insert(entries);
    if (code == SQLITE_OK) {
      error.clear();
      return true;
    }
    // Damage found while writing goes aside as on opening, once; then the entries go into the
    // new file.
    if (!is_damage(code) || moved_aside)
      return false;
    damage = sqlite3_errstr(code);
    if (!start_again())
      return false;
    if (insert(entries) != SQLITE_OK)
      return false;
    error.clear();
    return true;
  }

  // An error while reading: error says so, and the file is left as it is.
  void read_failed(int code) { fail(message_for(db, code)); }
};

Store::Store(std::filesystem::path file) : impl_(std::make_unique<Impl>(std::move(file))) {
  Impl::Opened opened = impl_->open();
  if (opened == Impl::Opened::Damaged) {
    impl_->start_again();
    return;
  }
  impl_->ok = opened == Impl::Opened::Ok;
  if (!impl_->ok)
    impl_->close();
}

Store::~Store() = default;

bool Store::ok() const {
  return impl_->ok;
}

const std::string& Store::error() const {
  return impl_->error;
}

const std::optional<std::filesystem::path>& Store::moved_aside() const {
  return impl_->moved_aside;
}

bool Store::record(const Entry& entry) {
  return impl_->write(std::span(&entry, 1));
}

bool Store::record_all(const std::vector<Entry>& entries) {
  return impl_->write(entries);
}

std::int64_t Store::count(const Range& range) {
  if (!impl_->ok)
    return 0;
  Statement query(impl_->db,
                  "SELECT count(*) FROM entries WHERE time_ms >= ?1 AND " + entry_filter());
  int code = query.code();
  if (code == SQLITE_OK) {
    query.bind(1, since_ms(range));
    code = query.step();
  }
  if (code != SQLITE_ROW) {
    impl_->read_failed(code);
    return 0;
  }
  return sqlite3_column_int64(query.get(), 0);
}

std::vector<Entry> Store::newest_first(const Range& range, std::int64_t after_id, int limit) {
  std::vector<Entry> page;
  if (!impl_->ok || limit <= 0)
    return page;
  // Keyset paging: the page starts below the entry it follows, found through the time index, so a
  // page deep in a long history costs what the first one does.
  std::string sql =
      "SELECT " + entry_columns() + " FROM entries WHERE time_ms >= ?1 AND " + entry_filter();
  if (after_id != 0)
    sql += " AND (time_ms, id) < (SELECT time_ms, id FROM entries WHERE id = ?2)";
  sql += " ORDER BY time_ms DESC, id DESC LIMIT ?3";
  Statement query(impl_->db, sql);
  int code = query.code();
  if (code == SQLITE_OK) {
    query.bind(1, since_ms(range));
    if (after_id != 0)
      query.bind(2, after_id);
    query.bind(3, std::int64_t{limit});
    page.reserve(static_cast<std::size_t>(std::min(limit, 1000)));
    while ((code = query.step()) == SQLITE_ROW)
      page.push_back(read_entry(query.get()));
  }
  if (code != SQLITE_DONE)
    impl_->read_failed(code);
  return page;
}

bool Store::oldest_first(const Range& range, const std::function<bool(const Entry&)>& each) {
  if (!impl_->ok)
    return false;
  Statement query(impl_->db, "SELECT " + entry_columns() +
                                 " FROM entries WHERE time_ms >= ?1 AND " + entry_filter() +
                                 " ORDER BY time_ms, id");
  int code = query.code();
  if (code == SQLITE_OK) {
    query.bind(1, since_ms(range));
    while ((code = query.step()) == SQLITE_ROW) {
      if (!each(read_entry(query.get())))
        return true;
    }
  }
  if (code != SQLITE_DONE) {
    impl_->read_failed(code);
    return false;
  }
  return true;
}

bool Store::seen_prices(
    const Range& range,
    const std::function<void(std::chrono::system_clock::time_point, const SeenPrices&)>& each) {
  if (!impl_->ok)
    return false;
  static const std::string sql = [] {
    std::string text = "SELECT time_ms";
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      const std::string number = std::to_string(slot);
      text += ", CASE action WHEN " + quoted(action_text(Action::Write)) + " THEN sent_" + number +
              " ELSE read_" + number + " END";
    }
    return text + " FROM entries WHERE time_ms >= ?1 AND outcome = " +
           quoted(outcome_text(Outcome::Verified)) + " AND action IN (" +
           quoted(action_text(Action::Write)) + ", " + quoted(action_text(Action::Read)) +
           ") ORDER BY time_ms, id";
  }();
  Statement query(impl_->db, sql);
  int code = query.code();
  if (code == SQLITE_OK) {
    query.bind(1, since_ms(range));
    SeenPrices prices;
    while ((code = query.step()) == SQLITE_ROW) {
      const std::int64_t ms =
          std::clamp<std::int64_t>(sqlite3_column_int64(query.get(), 0), kEarliestMs, kLatestMs);
      for (int slot = 0; slot < kSlotCount; ++slot)
        prices[static_cast<std::size_t>(slot)] = column_text(query.get(), slot + 1);
      each(system_clock::time_point(milliseconds(ms)), prices);
    }
  }
  if (code != SQLITE_DONE) {
    impl_->read_failed(code);
    return false;
  }
  return true;
}

}  // namespace tablo::history
