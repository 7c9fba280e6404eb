/*
 * These tests cover FakePorts, which maps port names to simulated tablo devices and keeps time on
 * a VirtualClock. A test attaches a device under a name and opens it for a handle. It then writes
 * bytes, which the device receives, and reads bytes the device has made due by the clock's time. A
 * read that finds nothing due moves the clock forward by at most a millisecond, so waiting costs
 * virtual time. Every call is logged, successful openings are listed, and ports can be held,
 * released, unplugged and attached again.
 */
#include "tests/support/fake_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tablo::testing {
namespace {

using namespace std::chrono_literals;
using controls::testing::VirtualClock;
using link::Parity;
using link::PortHandle;

class FakePortsTest : public ::testing::Test {
 protected:
  void write_text(PortHandle handle, std::string_view text) {
    // The bytes are written one at a time, as the program does, so each one appears as its own
    // "write" in the log.
    for (const char c : text)
      ASSERT_TRUE(ports.write_byte(handle, static_cast<std::uint8_t>(c)));
  }
  // Reads until CR LF, giving up after `reads` empty reads.
  std::string read_line(PortHandle handle, int reads = 1000) {
    std::string line;
    // Only empty reads use up the budget, so a long answer is read whole, while a silent device
    // ends the loop after `reads` waits.
    while (reads > 0 && !line.ends_with("\r\n")) {
      if (const auto byte = ports.read_byte(handle)) {
        line.push_back(static_cast<char>(*byte));
      } else {
        --reads;
      }
    }
    return line;
  }

  VirtualClock clock;
  sim::TabloDevice device;
  // ports takes the clock, so it is declared after the clock, which is therefore built first.
  FakePorts ports{clock};
};

TEST_F(FakePortsTest, OpensOnlyAttachedFreePorts) {
  ports.attach("COM5", device);
  ports.attach("COM6", device);
  ports.hold("COM6");

  // COM7 fails because it was never attached, and COM6 fails because it is held.
  EXPECT_EQ(ports.open("COM7", 9600, Parity::None), link::kFailedPort);
  EXPECT_EQ(ports.open("COM6", 9600, Parity::None), link::kFailedPort);
  const PortHandle handle = ports.open("COM5", 4800, Parity::Even);
  EXPECT_TRUE(link::is_open(handle));
  EXPECT_TRUE(ports.is_open("COM5"));
  // Exclusive, as the real port is opened.
  EXPECT_EQ(ports.open("COM5", 4800, Parity::Even), link::kFailedPort);

  ports.release("COM6");
  const PortHandle second = ports.open("COM6", 19200, Parity::Mark);
  EXPECT_TRUE(link::is_open(second));
  EXPECT_NE(second, handle);

  ports.close(handle);
  EXPECT_FALSE(ports.is_open("COM5"));
  // Only successful opens are listed. Baud and parity are kept as they were requested, e.g. 4800
  // with even parity for COM5.
  ASSERT_EQ(ports.openings().size(), 2u);
  EXPECT_EQ(ports.openings()[0].name, "COM5");
  EXPECT_EQ(ports.openings()[0].baud, 4800u);
  EXPECT_EQ(ports.openings()[0].parity, Parity::Even);
  EXPECT_EQ(ports.openings()[1].name, "COM6");
  EXPECT_EQ(ports.openings()[1].parity, Parity::Mark);
}

TEST_F(FakePortsTest, CarriesACommandAndItsAnswerAndLogsEveryCall) {
  ports.attach("COM5", device);
  const PortHandle handle = ports.open("COM5", 9600, Parity::None);
  ports.purge_transmit(handle);
  ports.purge_receive(handle);
  write_text(handle, "WHO=;299;\r\n");
  EXPECT_EQ(read_line(handle), "Roror Eviro virtual tablo\r\n");
  ports.close(handle);

  EXPECT_EQ(ports.written("COM5"), "WHO=;299;\r\n");
  // The device records the line without its CR LF, and only once the CR LF has arrived.
  EXPECT_EQ(device.received_lines(), std::vector<std::string>{"WHO=;299;"});
  std::vector<std::string> expected = {"open COM5", "purge_tx", "purge_rx"};
  // "WHO=;299;\r\n" is 11 bytes, so there are eleven "write" entries between the purges and the
  // close.
  expected.insert(expected.end(), 11, "write");
  expected.push_back("close");
  EXPECT_EQ(ports.log(), expected);
}

TEST_F(FakePortsTest, ReadWaitsAMillisecondOrUntilTheByteIsDue) {
  device.behaviour().baud = 9600;
  ports.attach("COM5", device);
  const PortHandle handle = ports.open("COM5", 9600, Parity::None);

  EXPECT_EQ(ports.read_byte(handle), std::nullopt);
  // An empty read moves the clock forward by exactly one millisecond.
  EXPECT_EQ(clock.now(), 1ms);

  write_text(handle, "WHO=;299;\r\n");
  const auto first_due = device.next_due();
  ASSERT_TRUE(first_due.has_value());
  int empty_reads = 0;
  std::optional<std::uint8_t> byte;
  while (!(byte = ports.read_byte(handle)))
    ++empty_reads;
  EXPECT_EQ(byte, 'R');
  // The clock stops at the byte's time, not at the end of the millisecond.
  EXPECT_EQ(clock.now(), *first_due);
  // The clock is at 1 ms, each empty read adds 1 ms, and the last wait is cut short at the due
  // time. The number of empty reads is therefore (first_due - 1 ms) divided by 1 ms, rounded down.
  EXPECT_EQ(empty_reads, (*first_due - 1ms) / 1ms);

  // A byte time at 9600 baud is a little over the wait: reads in between come back empty, and
  // the clock still stops exactly at each byte.
  std::string rest;
  while (!rest.ends_with("\r\n")) {
    if (const auto next = ports.read_byte(handle))
      rest.push_back(static_cast<char>(*next));
  }
  EXPECT_EQ(rest, "oror Eviro virtual tablo\r\n");
  // A byte time at 9600 baud is 1,041,666 ns. The remaining 26 bytes end 26 byte times after the
  // first byte.
  EXPECT_EQ(clock.now(), *first_due + static_cast<int>(rest.size()) * 1'041'666ns);
}

TEST_F(FakePortsTest, PurgeDropsWhatHasArrivedButNotWhatIsStillToCome) {
  ports.attach("COM5", device);
  const PortHandle handle = ports.open("COM5", 9600, Parity::None);
  // STALE is due at once and LATE at 5 ms, so the purge finds only STALE already arrived.
  device.send_line("STALE", 0ns);
  device.send_line("LATE", 5ms);
  ports.purge_receive(handle);
  EXPECT_EQ(read_line(handle), "LATE\r\n");
  // The read waits until LATE falls due, so the clock ends at 5 ms.
  EXPECT_EQ(clock.now(), 5ms);
}

TEST_F(FakePortsTest, PurgeOfAnEndlessLineReturns) {
  device.behaviour().endless_line = true;
  ports.attach("COM5", device);
  const PortHandle handle = ports.open("COM5", 9600, Parity::None);
  write_text(handle, "WHO=;\r\n");
  // The device never stops sending, so this returning at all shows the purge does not drain
  // forever.
  ports.purge_receive(handle);
  ports.close(handle);
  EXPECT_FALSE(ports.is_open("COM5"));
}

TEST_F(FakePortsTest, UnpluggedPortIsDeadButStillTakesItsTime) {
  ports.attach("COM5", device);
  const PortHandle handle = ports.open("COM5", 9600, Parity::None);
  device.send_line("WAITING", 0ns);
  ports.unplug("COM5");

  EXPECT_FALSE(ports.write_byte(handle, 'W'));
  EXPECT_EQ(ports.read_byte(handle), std::nullopt);
  // A dead read still waits its millisecond, so the program's timeouts keep running against an
  // unplugged port.
  EXPECT_EQ(clock.now(), 1ms);
  EXPECT_TRUE(ports.written("COM5").empty());
  ports.close(handle);
  // After it is unplugged, the name cannot be opened until it is attached again.
  EXPECT_EQ(ports.open("COM5", 9600, Parity::None), link::kFailedPort);

  ports.attach("COM5", device);
  EXPECT_TRUE(link::is_open(ports.open("COM5", 9600, Parity::None)));
}

TEST_F(FakePortsTest, HandlesThatAreNotOpenDoNothing) {
  ports.attach("COM5", device);
  const PortHandle handle = ports.open("COM5", 9600, Parity::None);
  ports.close(handle);
  device.send_line("HELLO", 0ns);

  // These are three handles that do not refer to an open port: no port, a failed open, and a
  // closed handle. Every call on them must do nothing and return quietly.
  for (const PortHandle stale : {link::kNoPort, link::kFailedPort, handle}) {
    SCOPED_TRACE(stale);
    EXPECT_FALSE(ports.write_byte(stale, 'W'));
    EXPECT_EQ(ports.read_byte(stale), std::nullopt);
    ports.purge_receive(stale);
    ports.close(stale);
  }
  EXPECT_TRUE(device.received_lines().empty());
  EXPECT_TRUE(ports.written("COM5").empty());
  EXPECT_EQ(device.next_byte(clock.now()), 'H');  // the closed port's purge took nothing
}

}  // namespace
}  // namespace tablo::testing
