#pragma once

// Entries to record and a look at a history file through SQLite itself, beside the store.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "history/history.h"

namespace tablo::testing {

inline std::chrono::system_clock::time_point at_ms(std::int64_t ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

// 2026-12-12T19:55:01.250Z: a verified write of three prices on a 3-digit board.
inline history::Entry sample_entry() {
  history::Entry entry;
  entry.time = at_ms(1'797'105'301'250);
  entry.utc_offset_minutes = 240;
  entry.action = history::Action::Write;
  entry.outcome = history::Outcome::Verified;
  entry.port = "COM3";
  entry.digits = 3;
  entry.sent = {"2.59", "2.79", std::nullopt, "1.50"};
  entry.read = {"2.59", "2.79", "0.00", "1.50", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"};
  return entry;
}

// The first column of each row of `sql` on the file, as text.
inline std::vector<std::string> query_column(const std::filesystem::path& file,
                                             const std::string& sql) {
  std::vector<std::string> column;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        column.emplace_back(text != nullptr ? text : "NULL");
      }
    } else {
      column.push_back(std::string("error: ") + sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return column;
}

// Runs `sql` on the file; SQLite's message when it fails, empty when it worked.
inline std::string execute(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string failure;
  char* message = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    failure = sqlite3_errmsg(db);
  else if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    failure = message != nullptr ? message : "failed";
  sqlite3_free(message);
  sqlite3_close(db);
  return failure;
}

}  // namespace tablo::testing
