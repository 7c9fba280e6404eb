// Records entries in the history file argv[1] until it is killed, printing each entry's id once
// record() has returned true.

#include <cstdio>
#include <string>

#include "history/history.h"

// Exits with 2 on wrong usage and 1 when the store cannot open or a record fails; otherwise it
// runs until killed.
int main(int argc, char** argv) {
  using namespace tablo::history;
  if (argc != 2) {
    std::fprintf(stderr, "usage: history_writer FILE\n");
    return 2;
  }
  Store store(argv[1]);
  if (!store.ok()) {
    std::fprintf(stderr, "history_writer: %s\n", store.error().c_str());
    return 1;
  }
  for (int round = 0;; ++round) {
    Entry entry;
    entry.time = std::chrono::system_clock::now();
    entry.utc_offset_minutes = local_utc_offset_minutes(entry.time);
    entry.action = Action::Write;
    entry.port = "COM3";
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // Values are round, dot, slot, so round 7 slot 3 gives "7.3"; sent and read hold the same
      // texts.
      entry.sent[slot] = std::to_string(round % 1000) + "." + std::to_string(slot);
      entry.read[slot] = entry.sent[slot];
    }
    if (!store.record(entry)) {
      std::fprintf(stderr, "history_writer: %s\n", store.error().c_str());
      return 1;
    }
    // The id is taken from the store as its newest entry; flushing then pushes the line into the
    // pipe before a kill can catch it.
    const std::vector<Entry> newest = store.newest_first({}, 0, 1);
    if (newest.empty())
      return 1;
    std::printf("%lld\n", static_cast<long long>(newest.front().id));
    std::fflush(stdout);
  }
}
