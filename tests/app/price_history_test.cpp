// The history of writes and reads: what each exchange leaves in it, and that a history which
// cannot be kept never stands in the way of a write.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "history/history.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using tablo::testing::write_file;

// Fixture for the history tests. The tablo is attached to COM3, the data file is empty and the
// program is started in the constructor, so every test begins with the window running.
class PriceHistoryTest : public ::testing::Test {
 protected:
  PriceHistoryTest() {
    rig.ports.attach("COM3", tablo);
    write_file(rig.data_file(), "");
    rig.start_up();
  }

  MainWindow& main() { return rig->main_window; }
  // The history lies in the program folder, under the name from history::kHistoryFileName.
  std::filesystem::path history_file() const { return rig.dir.path() / history::kHistoryFileName; }

  // Slots 1 to values.size() are checked and given the values; the rest are unchecked, and their
  // texts are left as they were.
  void set_slots(const std::vector<std::string>& values) {
    for (int slot = 1; slot <= 10; ++slot) {
      const bool checked = static_cast<std::size_t>(slot) <= values.size();
      main().price_rows[slot - 1].check.set_checked(checked);
      if (checked)
        main().price_rows[slot - 1].edit.set_text(values[slot - 1]);
    }
  }

  // Opens its own Store on the file, so what is read is what the program wrote to disk. The
  // callback appends each entry and returns true.
  std::vector<history::Entry> entries() {
    history::Store store(history_file());
    std::vector<history::Entry> all;
    EXPECT_TRUE(store.oldest_first({}, [&all](const history::Entry& entry) {
      all.push_back(entry);
      return true;
    })) << store.error();
    return all;
  }

  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

TEST_F(PriceHistoryTest, EveryWriteReadAndTestPatternLeavesOneEntryWithItsOutcome) {
  using history::Action;
  using history::Outcome;
  struct Case {
    const char* name;
    std::function<void()> exchange;
    Action action;
    Outcome outcome;
    std::string port;
    history::SlotValues sent;
    history::SlotValues read;
  };
  const history::SlotValues none = {};
  // Only the two checked slots' values are recorded as sent.
  const history::SlotValues written = {"2.59", "2.79"};
  // The tablo as the check finds it after the write: the two prices, and the zeros that the
  // unchecked slots sent.
  history::SlotValues held = {"2.59", "2.79"};
  // Slots 3 to 10 are unchecked during the write and read back as "000".
  for (int slot = 3; slot <= 10; ++slot)
    held[slot - 1] = "000";
  // The cases run in order against one history file and one tablo, so each case starts from the
  // state the cases before it left.
  const Case cases[] = {
      {"read", [this] { main().read_tablo(); }, Action::Read, Outcome::Verified, "COM3", none,
       [] {
         history::SlotValues zeros;
         zeros.fill("0.00");
         return zeros;
       }()},
      {"verified write",
       [this] {
         set_slots({"2.59", "2.79"});
         main().write_prices();
       },
       Action::Write, Outcome::Verified, "COM3", written, held},
      {"values not kept",
       [this] {
         // With keep_values set, the tablo is expected to hold the earlier 2.59/2.79 after a write
         // of 3.19. The read-back therefore differs from what was sent, and the entry is a
         // DataError whose read values are held.
         tablo.behaviour().keep_values = true;
         set_slots({"3.19", "2.79"});
         main().write_prices();
         tablo.behaviour().keep_values = false;
       },
       Action::Write,
       Outcome::DataError,
       "COM3",
       {"3.19", "2.79"},
       held},
      {"silent read-back",
       [this] {
         // An empty answer to READ= makes the check after the write a connection error, with
         // nothing recorded as read.
         tablo.behaviour().answers_to = {{"READ=", ""}};
         main().write_prices();
         tablo.behaviour().answers_to.clear();
       },
       Action::Write,
       Outcome::ConnectionError,
       "COM3",
       {"3.19", "2.79"},
       none},
      {"test pattern",
       [this] {
         rig->test_dialog.show();
         rig->test_dialog.pattern.set_item_index(8);  // "8.8888"
         rig->test_dialog.close_button.click();
       },
       Action::TestPattern,
       Outcome::Verified,
       "COM3",
       {"8.88", "8.88"},
       [] {
         history::SlotValues shown = {"8.88", "8.88"};
         for (int slot = 3; slot <= 10; ++slot)
           shown[slot - 1] = "000";
         return shown;
       }()},
      {"no tablo",
       [this] {
         // With the port gone, the entry has an empty port and no values.
         rig.ports.unplug("COM3");
         main().read_tablo();
       },
       Action::Read, Outcome::NoTablo, "", none, none},
  };
  std::size_t expected_count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.exchange();
    const std::vector<history::Entry> all = entries();
    // Each exchange adds exactly one entry; the newest is last because entries are read oldest
    // first.
    ASSERT_EQ(all.size(), ++expected_count);
    const history::Entry& entry = all.back();
    EXPECT_EQ(entry.action, c.action);
    EXPECT_EQ(entry.outcome, c.outcome);
    EXPECT_EQ(entry.port, c.port);
    EXPECT_EQ(entry.digits, 3);
    EXPECT_EQ(entry.sent, c.sent);
    EXPECT_EQ(entry.read, c.read);
    // The entry's time is the rig's virtual now, unchanged by the exchange.
    EXPECT_EQ(entry.time, rig.services.now());
  }
}

TEST_F(PriceHistoryTest, AHistoryThatCannotBeWrittenIsSaidOnceAndTheWriteStillGoesOut) {
  // A folder where the file belongs: SQLite can neither open nor create it.
  std::filesystem::create_directory(history_file());
  set_slots({"2.59", "2.79"});

  main().write_prices();
  const std::string status = main().status_text();
  EXPECT_TRUE(status.starts_with("Sent OK; History not saved: ")) << status;
  const auto said_in_log = [this] {
    const auto& log = rig->settings_dialog.protocol_log.lines();
    return std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.starts_with("History not saved: ");
    });
  };
  EXPECT_EQ(said_in_log(), 1);
  // The tablo holds the value with four decimals, so the write went out despite the failed
  // history.
  EXPECT_EQ(tablo.values()[0], "2.5900");

  // Once a run: the next write says only how it went.
  main().write_prices();
  EXPECT_EQ(main().status_text(), "Sent OK");
  EXPECT_EQ(said_in_log(), 1);

  // The file is tried again on the next entry, and keeps it once it can.
  std::filesystem::remove(history_file());
  main().write_prices();
  EXPECT_EQ(entries().size(), 1u);
}

}  // namespace
}  // namespace tablo::app
