/*
 * Prints the program folder's history for --history as padded text lines, CSV rows under a header,
 * or a JSON array. list_history turns --since into a range and opens a history::Store. It streams
 * entries oldest first through a callback that picks the format. The begin and end lambdas write
 * the opening and closing of each format, so an empty history and a missing file get the same
 * framing as a full one.
 */
#include "program/history_listing.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "base/local_time.h"
#include "base/text.h"
#include "history/history.h"
#include "program/headless.h"

namespace tablo::app {

namespace {

// A slot's value for the text listing: "-" where nothing was sent or read.
std::string slot_list(const history::SlotValues& values) {
  std::string text;
  for (const std::optional<std::string>& value : values) {
    if (!text.empty())
      text += ' ';
    // A slot with no value shows as a dash; values are cut to 12 printable characters.
    text += value ? base::printable(*value, 12) : "-";
  }
  return text;
}

std::string text_line(const history::Entry& entry) {
  char head[128];
  std::snprintf(head, sizeof head, "%-25s  %-12s  %-16s  %-6s",
                history::local_time_text(entry).c_str(),
                std::string(history::action_text(entry.action)).c_str(),
                std::string(history::outcome_text(entry.outcome)).c_str(),
                base::printable(entry.port, 12).c_str());
  return std::string(head) + "  sent " + slot_list(entry.sent) + "  read " + slot_list(entry.read) +
         "\n";
}

void write_out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int list_history(const CommandLine& command, const std::filesystem::path& program_dir) {
  const std::filesystem::path file = program_dir / history::kHistoryFileName;
  history::Range range;
  if (!command.since.empty())
    range.since = base::local_day_start(command.since);

  const auto begin = [&command] {
    if (command.csv)
      write_out(history::csv_header());
    else if (command.json)
      write_out("[");
  };
  const auto end = [&command](bool any) {
    if (command.json)
      write_out(any ? "\n]\n" : "]\n");
  };

  // Nothing recorded yet is an empty history; listing it creates no file.
  std::error_code error;
  // A missing file still gets the CSV header or "[]", so a script gets well-formed output. If
  // exists itself fails, the code goes on to open the store.
  if (!std::filesystem::exists(file, error) && !error) {
    begin();
    end(false);
    return kExitOk;
  }

  history::Store store(file);
  if (const auto& moved = store.moved_aside())
    std::fprintf(stderr, "tablo-uploader: the history was damaged; it was moved to %s\n",
                 base::terminal_safe(moved->string()).c_str());
  if (!store.ok()) {
    std::fprintf(stderr, "tablo-uploader: cannot read the history: %s\n",
                 base::terminal_safe(store.error()).c_str());
    return kExitUsage;
  }
  begin();
  bool any = false;
  const bool read = store.oldest_first(range, [&](const history::Entry& entry) {
    if (command.csv)
      write_out(history::csv_row(entry));
    else if (command.json)
      write_out((any ? ",\n  " : "\n  ") + history::json_object(entry));
    else
      write_out(text_line(entry));
    any = true;
    return true;
  });
  end(any);
  std::fflush(stdout);
  // Entries read before the failure are already on standard output, closed and flushed.
  if (!read) {
    std::fprintf(stderr, "tablo-uploader: cannot read the history: %s\n",
                 base::terminal_safe(store.error()).c_str());
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace tablo::app
