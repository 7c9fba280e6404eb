// A transaction whose port and services let it sleep until input or a message comes must see
// exactly what a transaction that polls the port sees: the same outcome, lines, retries, ticks
// and progress steps, done at the same virtual moment, with no read that finds nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "controls/testing/virtual_services.h"
#include "link/transaction.h"
#include "tests/support/fake_ports.h"
#include "tests/support/link_rig.h"
#include "tools/tablo-sim/tablo_device.h"

namespace tablo::link {
namespace {

using namespace std::chrono_literals;

struct Scenario {
  std::string name;
  std::string command;
  sim::Behaviour tablo;
  int attempts = 1;
  int timeout_ms = 1000;
  bool unplugged = false;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

struct Seen {
  ReplyOutcome outcome;
  std::vector<std::string> log;       // lines the transaction received
  std::vector<std::string> commands;  // lines the tablo received
  int ticks = 0;
  std::vector<int> progress_after_tick;
  controls::testing::VirtualClock::duration done_at{};
  int reads = 0;
  std::size_t bytes_logged = 0;  // the bytes of the received lines, CR LF included
};

Seen run(const Scenario& scenario, bool sleeping) {
  controls::testing::VirtualServices services;
  sim::TabloDevice tablo(scenario.tablo);
  testing::FakePorts ports(services.clock());
  ports.attach("COM3", tablo);
  if (sleeping) {
    ports.offer_descriptors(true);
    services.input_due = [&ports](int descriptor) { return ports.input_due(descriptor); };
  }
  testing::LinkRig rig(ports, services);
  rig.handle = open_port(ports, "COM3", "9600", "None");
  rig.settings.attempts = scenario.attempts;
  rig.settings.timeout_ms = scenario.timeout_ms;
  if (scenario.unplugged)
    ports.unplug("COM3");

  Seen seen;
  seen.outcome = rig.run(scenario.command);
  seen.log = rig.observer.lines;
  seen.commands = tablo.received_lines();
  seen.ticks = rig.ticks;
  seen.progress_after_tick = rig.progress_after_tick;
  seen.done_at = services.clock().now();
  seen.reads = ports.reads();
  for (const std::string& line : seen.log)
    seen.bytes_logged += line.size() + 2;
  return seen;
}

sim::Behaviour paced(sim::Behaviour behaviour) {
  behaviour.baud = 9600;
  return behaviour;
}

class SleepingReaderTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(SleepingReaderTest, SeesWhatAPollingReaderSeesAndNeverReadsInVain) {
  const Scenario& scenario = GetParam();
  const Seen polling = run(scenario, false);
  const Seen sleeping = run(scenario, true);

  EXPECT_EQ(sleeping.outcome, polling.outcome);
  EXPECT_EQ(sleeping.log, polling.log);
  EXPECT_EQ(sleeping.commands, polling.commands);
  if (polling.outcome == ReplyOutcome::TimedOut) {
    EXPECT_EQ(sleeping.ticks, polling.ticks);
    EXPECT_EQ(sleeping.progress_after_tick, polling.progress_after_tick);
    // A poller's ticks come up to a read late, and each late tick puts the next one off.
    EXPECT_LE(sleeping.done_at, polling.done_at);
  } else {
    // No reply may wait for a tick: the last byte ends the transaction as it arrives.
    EXPECT_EQ(sleeping.done_at, polling.done_at);
  }
  // Every read finds a byte, and a gone port is not read at all.
  EXPECT_EQ(static_cast<std::size_t>(sleeping.reads), sleeping.bytes_logged);
  if (scenario.unplugged) {
    // Nothing can answer a gone line: no attempt waits for its time-out.
    EXPECT_EQ(polling.ticks, 0);
    EXPECT_EQ(polling.reads, 0);
  } else {
    EXPECT_GT(polling.reads, sleeping.reads);
  }
}

sim::Behaviour silent() {
  sim::Behaviour behaviour;
  behaviour.silent = true;
  return behaviour;
}

sim::Behaviour answering(std::string answer) {
  sim::Behaviour behaviour;
  behaviour.fixed_answer = std::move(answer);
  return behaviour;
}

sim::Behaviour late(std::chrono::milliseconds delay) {
  sim::Behaviour behaviour;
  behaviour.delay = delay;
  return behaviour;
}

sim::Behaviour echoing() {
  sim::Behaviour behaviour;
  behaviour.echo = true;
  return behaviour;
}

sim::Behaviour with_modem_lines() {
  sim::Behaviour behaviour;
  behaviour.modem_lines = true;
  return behaviour;
}

INSTANTIATE_TEST_SUITE_P(
    , SleepingReaderTest,
    ::testing::Values(Scenario{"Identification", "WHO=", paced({})},
                      Scenario{"ReadBack", "READ=", paced({})},
                      Scenario{"LateAnswer", "WHO=", paced(late(300ms))},
                      Scenario{"EchoThenAnswer", "WHO=", paced(echoing())},
                      Scenario{"ModemLineThenAnswer", "WHO=", paced(with_modem_lines())},
                      Scenario{"ErrorOnEveryAttempt", "SEND=1,", paced(answering("ERROR")), 2},
                      Scenario{"SilentWithRetries", "WHO=", paced(silent()), 3, 500},
                      Scenario{"UnpluggedAdapter", "WHO=", paced({}), 2, 500, true}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace tablo::link
