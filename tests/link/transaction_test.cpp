/*
 * Runs CommandLink transactions through a LinkRig against a simulated tablo on a fake COM3 port,
 * with VirtualServices supplying the clock and the event pump. Each test adjusts the tablo's
 * behaviour or the LinkSettings, calls run, and checks several things: the outcome, the lines the
 * tablo received, the observer's log and progress, and the time-out ticks.
 * services.on_process_events runs during the wait, so tests use it to inject lines, unplug the
 * port or abandon the link in the middle of an attempt.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/testing/virtual_services.h"
#include "link/transaction.h"
#include "tests/support/fake_ports.h"
#include "tests/support/link_rig.h"
#include "tools/tablo-sim/tablo_device.h"

namespace tablo::link {
namespace {

using namespace std::chrono_literals;
using controls::testing::VirtualServices;

// One transaction against the virtual tablo on a fake port, on virtual time.
class TransactionTest : public ::testing::Test {
 protected:
  TransactionTest() {
    // The tablo must be attached before the port is opened, so the handle reaches it.
    ports.attach("COM3", tablo);
    handle = open_port(ports, "COM3", "9600", "None");
  }

  ReplyOutcome run(std::string command) { return rig.run(std::move(command)); }

  // Lines the tablo sends during the first pump of every attempt, after the command went out.
  void answer_with(std::vector<std::string> lines) {
    tablo.behaviour().silent = true;
    // The mutable sent flag lives in the stored callback. The lines therefore go out on the first
    // pump after this call, and only again after answer_with is called anew.
    services.on_process_events = [this, lines, sent = false]() mutable {
      if (!sent) {
        for (const auto& line : lines)
          tablo.send_line(line, services.clock().now());
      }
      sent = true;
    };
  }

  long writes_of(const std::string& line) const {
    // The tablo records each line without its CR LF, so this counts how often the framed command
    // was written.
    return std::count(tablo.received_lines().begin(), tablo.received_lines().end(), line);
  }

  VirtualServices services;
  sim::TabloDevice tablo;
  testing::FakePorts ports{services.clock()};
  testing::LinkRig rig{ports, services};
  // Short names for what the tests look at.
  PortHandle& handle = rig.handle;
  LinkSettings& settings = rig.settings;
  CommandLink& link = rig.link;
  const CommandResult& last = rig.last;
  testing::RecordingObserver& observer = rig.observer;
  std::vector<std::string>& received = rig.observer.lines;
  controls::Timer& tick = rig.waiter.tick;
  int& ticks = rig.ticks;
  std::vector<int>& progress_after_tick = rig.progress_after_tick;
};

TEST_F(TransactionTest, IdentifiesTheTabloAndFillsTheProgressBar) {
  EXPECT_EQ(run("WHO="), ReplyOutcome::Identified);
  EXPECT_EQ(last.reply_line, "Roror Eviro virtual tablo");
  // 1000 is the full bar, reached when a reply ends the transaction.
  EXPECT_EQ(observer.progress, 1000);
  EXPECT_EQ(writes_of("WHO=;299;"), 1);
  EXPECT_EQ(received, (std::vector<std::string>{"Roror Eviro virtual tablo"}));
  EXPECT_EQ(observer.commands, (std::vector<std::string>{"WHO=;299;\r\n"}));  // framed
  // The time-out timer is stopped once the transaction ends.
  EXPECT_FALSE(tick.enabled());
}

TEST_F(TransactionTest, WritesEveryByteAloneAfterPurgingTransmitThenReceive) {
  run("WHO=");
  const auto& log = ports.log();
  const auto purge = std::find(log.begin(), log.end(), "purge_tx");
  ASSERT_NE(purge, log.end());
  // The receive purge must come directly after the transmit purge.
  EXPECT_EQ(*std::next(purge), "purge_rx");
  // One write per byte: "WHO=;299;\r\n" is 11 bytes, so there are 11 writes.
  EXPECT_EQ(std::count(log.begin(), log.end(), "write"),
            static_cast<long>(std::string("WHO=;299;\r\n").size()));
}

TEST_F(TransactionTest, ASilentTabloIsWrittenOncePerAttemptAndEachAttemptWaitsItsFullTimeOut) {
  tablo.behaviour().silent = true;
  settings.attempts = 3;
  EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
  EXPECT_EQ(writes_of("WHO=;299;"), 3);
  // Each attempt takes 101 ticks. By the timeout_ms / 10 + 1 rule checked below, that is what a
  // 1000 ms time-out gives.
  EXPECT_EQ(ticks, 3 * 101);
}

TEST_F(TransactionTest, AnAcknowledgementEndsTheTransactionAtTheFirstAttempt) {
  settings.attempts = 3;
  EXPECT_EQ(run("SEND=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,"),
            ReplyOutcome::Acknowledged);
  // The tablo received one line, so no second attempt was made after the acknowledgement.
  EXPECT_EQ(tablo.received_lines().size(), 1u);
}

TEST_F(TransactionTest, AnErrorIsRetriedLikeATimeOut) {
  tablo.behaviour().fixed_answer = "ERROR";
  settings.attempts = 2;
  // "ERROR" does not end the transaction. Both attempts are written, and the outcome reports the
  // last reply.
  EXPECT_EQ(run("READ="), ReplyOutcome::DataError);
  EXPECT_EQ(writes_of("READ=;345;"), 2);
}

TEST_F(TransactionTest, TheEchoOfTheCommandIsLoggedButIsNotTheReply) {
  tablo.behaviour().echo = true;
  EXPECT_EQ(run("SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,"),
            ReplyOutcome::Acknowledged);
  EXPECT_EQ(last.reply_line, "OK");
  ASSERT_EQ(received.size(), 2u);
  // The echoed line is logged and matches the framed command sent, without its CR LF. Only the
  // following "OK" is taken as the reply.
  EXPECT_EQ(received[0] + "\r\n", observer.commands.back());
  EXPECT_EQ(received[1], "OK");
}

TEST_F(TransactionTest, AReadReplyEndsTheAttempt) {
  EXPECT_EQ(run("READ="), ReplyOutcome::DataReply);
  EXPECT_EQ(last.reply_line.substr(0, 5), "READ=");
}

struct ClassificationCase {
  const char* name;
  std::vector<std::string> lines;
  ReplyOutcome expected;
};

TEST_F(TransactionTest, RepliesAreClassifiedExactlyAndInOrder) {
  // "OK" and "ERROR" must match exactly. A reply starting with "READ" counts as data, and one
  // starting with the full identity text counts as identification. After a "+CCLK" or "AT+" line,
  // a following OK or identity is not taken, though READ and ERROR still are. An unknown line does
  // not block a later OK.
  const ClassificationCase cases[] = {
      {"trailing blank", {"OK "}, ReplyOutcome::TimedOut},
      {"lower case", {"ok"}, ReplyOutcome::TimedOut},
      {"error", {"ERROR"}, ReplyOutcome::DataError},
      {"error lower case", {"Error"}, ReplyOutcome::TimedOut},
      {"read prefix", {"READX"}, ReplyOutcome::DataReply},
      {"too short for read", {"REA"}, ReplyOutcome::TimedOut},
      {"identity with more text", {"Roror Eviro LED 2.1"}, ReplyOutcome::Identified},
      {"identity cut short", {"Roror Evir"}, ReplyOutcome::TimedOut},
      {"modem clock then ok", {"+CCLK: \"26/12/12,13:22:45+04\"", "OK"}, ReplyOutcome::TimedOut},
      {"modem list echo then ok", {"AT+CMGL=\"ALL\"", "OK"}, ReplyOutcome::TimedOut},
      {"modem line then identity", {"+CCLK: 1", "Roror Eviro"}, ReplyOutcome::TimedOut},
      {"modem line then read", {"+CCLK: 1", "READ=1,"}, ReplyOutcome::DataReply},
      {"modem line then error", {"+CCLK: 1", "ERROR"}, ReplyOutcome::DataError},
      {"unknown line then ok", {"EVENT 7", "OK"}, ReplyOutcome::Acknowledged},
  };
  for (const auto& c : cases) {
    received.clear();
    answer_with(c.lines);
    EXPECT_EQ(run("WHO="), c.expected) << c.name;
    // Every line is logged, classified or not.
    EXPECT_EQ(received, c.lines) << c.name;  // every line is logged, classified or not
  }
}

TEST_F(TransactionTest, ALoneCrOrLfInsideALineNeitherEndsItNorEntersIt) {
  tablo.behaviour().silent = true;
  services.on_process_events = [this, sent = false]() mutable {
    if (!sent)
      tablo.send_line("AB\rC\nOK", services.clock().now());
    sent = true;
  };
  EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
  EXPECT_EQ(received, (std::vector<std::string>{"ABCOK"}));
}

TEST_F(TransactionTest, EmptyLinesAreLoggedToo) {
  answer_with({"", "OK"});
  EXPECT_EQ(run("WHO="), ReplyOutcome::Acknowledged);
  EXPECT_EQ(received, (std::vector<std::string>{"", "OK"}));
}

TEST_F(TransactionTest, OneWayLinkAcknowledgesAtOnceWithoutReading) {
  // A one-way link writes the command once and reports acknowledged at once, with no reading and
  // no ticks. "SEND=" sums to 359.
  rig.options.one_way = true;
  EXPECT_EQ(run("SEND="), ReplyOutcome::Acknowledged);
  EXPECT_EQ(writes_of("SEND=;359;"), 1);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(ticks, 0);
}

struct ProgressCase {
  int timeout_ms;
  int step;
};

TEST_F(TransactionTest, ProgressStepsAndTheTimeOutTickFollowTheAttemptTimeOut) {
  tablo.behaviour().silent = true;
  // The step shrinks as the time-out grows. The bar stops near 850 during the wait and only
  // reaches 1000 when a reply arrives.
  const ProgressCase cases[] = {{500, 100}, {800, 60},  {1000, 50},
                                {3000, 15}, {4000, 10}, {10000, 5}};
  for (const auto& c : cases) {
    settings.timeout_ms = c.timeout_ms;
    ticks = 0;
    progress_after_tick.clear();
    EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
    // The tick count is timeout_ms / 10 + 1, so 500 ms gives 51 ticks and 10000 ms gives 1001.
    EXPECT_EQ(ticks, c.timeout_ms / 10 + 1) << c.timeout_ms;
    ASSERT_GE(progress_after_tick.size(), 2u);
    EXPECT_EQ(progress_after_tick[1] - progress_after_tick[0], c.step) << c.timeout_ms;
    // The bar stops growing once it reaches 850, passing it by less than one step.
    EXPECT_GE(observer.progress, 850);
    EXPECT_LT(observer.progress, 850 + c.step);
  }
}

TEST_F(TransactionTest, ImpossibleAttemptsAndTimeOutsFromAHandEditedFileStillEnd) {
  tablo.behaviour().silent = true;
  // Zero or negative attempts still make one attempt, and a time-out of zero or below waits as
  // long as 500 ms would.
  const std::pair<int, int> cases[] = {{0, 0}, {-3, -100}};
  for (auto [attempts, timeout_ms] : cases) {
    settings.attempts = attempts;
    settings.timeout_ms = timeout_ms;
    ticks = 0;
    const long before = writes_of("WHO=;299;");
    EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
    EXPECT_EQ(writes_of("WHO=;299;") - before, 1);
    EXPECT_EQ(ticks, 51);  // the smallest time-out of the settings dialog, 500 ms
  }
}

TEST_F(TransactionTest, EveryPumpAndEveryByteFallBetweenTheStartAndTheEndReports) {
  bool pumped_outside = false;
  // The flag stays set if any pump ran while the observer was outside a transaction.
  services.on_process_events = [&] { pumped_outside = pumped_outside || !observer.in_transaction; };
  tablo.behaviour().silent = true;
  settings.attempts = 2;
  run("WHO=");
  EXPECT_FALSE(pumped_outside);
  EXPECT_EQ(observer.started, 1);
  EXPECT_EQ(observer.ended, 1);
  // The observer gets one report per attempt but only one start and one end per run.
  EXPECT_EQ(observer.attempts, 2);

  // Those that end at once report both as well.
  rig.options.one_way = true;
  run("SEND=");
  // After abandon, the next run ends at once, yet it still reports a start and an end.
  link.abandon();
  run("WHO=");
  EXPECT_EQ(observer.started, 3);
  EXPECT_EQ(observer.ended, 3);
}

TEST_F(TransactionTest, ADeviceThatNeverEndsItsLineCannotGrowMemoryAndTimesOut) {
  tablo.behaviour().endless_line = true;
  // At this baud the simulated bytes take time, so the clock reaches the time-out instead of the
  // bytes arriving all at once.
  tablo.behaviour().baud = 115200;  // bytes take time on a real line, so the time-out can come
  EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
  // The assembler keeps only the capped line, so memory stays bounded however long the device
  // sends.
  EXPECT_EQ(link.line.line().size(), LineAssembler::kMaxLineLength);
  EXPECT_TRUE(received.empty());
}

TEST_F(TransactionTest, GarbageNeverFormsALine) {
  tablo.behaviour().garbage = true;
  EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
  EXPECT_TRUE(received.empty());
}

TEST_F(TransactionTest, APortThatFailedToOpenEndsEveryAttemptUnansweredAtOnce) {
  // Runs with kFailedPort write nothing and start no ticks, for every attempt.
  close_port(ports, handle);
  handle = kFailedPort;
  settings.attempts = 2;
  EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
  EXPECT_TRUE(tablo.received_lines().empty());
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(tick.enabled());
}

TEST_F(TransactionTest, AnAdapterUnpluggedDuringTheWaitEndsTheAttemptAndTheRestAtOnce) {
  tablo.behaviour().delay = 300ms;
  settings.attempts = 3;
  services.on_process_events = [this] {
    // The tablo would answer after 300 ms, but the adapter is gone from 100 ms on.
    if (services.clock().now() >= 100ms)
      ports.unplug("COM3");
  };
  EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
  // Nothing can answer a line that is gone: no attempt waits out its time-out.
  EXPECT_LE(services.clock().now(), 120ms);
  // Only the first attempt was written before the port disappeared.
  EXPECT_EQ(tablo.received_lines().size(), 1u);
}

TEST_F(TransactionTest, NoTransactionStartsInsideAnother) {
  tablo.behaviour().delay = 50ms;
  bool tried = false;
  // Starts with values a refused run must replace, so the checks below prove run wrote its result.
  CommandResult nested{ReplyOutcome::Acknowledged, "unchanged"};
  services.on_process_events = [&] {
    // The nested run is tried once, and only while the outer transaction is running.
    if (tried || !link.running())
      return;
    tried = true;
    nested = link.run("READ=", rig.options);
  };
  EXPECT_EQ(run("WHO="), ReplyOutcome::Identified);
  EXPECT_TRUE(tried);
  // The nested run is refused as NotSent with an empty reply. It reports no start and writes
  // nothing, and the outer transaction still completes.
  EXPECT_EQ(nested.outcome, ReplyOutcome::NotSent);
  EXPECT_EQ(nested.reply_line, "");
  EXPECT_EQ(observer.started, 1);
  EXPECT_EQ(tablo.received_lines(), (std::vector<std::string>{"WHO=;299;"}));
}

TEST_F(TransactionTest, AnAbandonedLinkEndsTheRunningAttemptAndWritesNothingMore) {
  tablo.behaviour().silent = true;
  settings.attempts = 3;
  services.on_process_events = [this] {
    if (services.clock().now() >= 100ms)
      link.abandon();
  };
  EXPECT_EQ(run("WHO="), ReplyOutcome::TimedOut);
  EXPECT_LE(services.clock().now(), 120ms);
  // Once abandoned, the link stays abandoned: a later run times out without writing anything.
  EXPECT_EQ(run("READ="), ReplyOutcome::TimedOut);
  EXPECT_EQ(tablo.received_lines(), (std::vector<std::string>{"WHO=;299;"}));
}

}  // namespace
}  // namespace tablo::link
