/*
 * These tests cover TabloDevice, the simulated tablo. Bytes arrive through receive with a time,
 * and only a CR LF closes a line. Each line is parsed as a WHO=, READ=, SEND= or SETS= command,
 * checked against a byte-sum checksum, and answered with output bytes that each have a due time.
 * next_due reports the next such time, and next_byte(now) hands over a byte only once it is due.
 * Behaviour switches change the answers, the pacing by baud rate and delay, periodic events, and
 * seeded fault injection. The helpers drain, timeline and exchange turn that output into strings
 * and timelines.
 */
#include "tools/tablo-sim/tablo_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tablo::sim {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kIdentityLine = "Roror Eviro virtual tablo\r\n";
// The READ answer of a new device has ten values of "0.000", then three spare fields, then the
// nineteen controller fields, with checksum 5757.
constexpr std::string_view kInitialRead =
    "READ=0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0,0,0,"
    "0,0,0,480,1200,0,0,4,1,480,1200,0,0,1,1,10,0,1,1,;5757;\r\n";
constexpr std::string_view kSend =
    "SEND=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,;3556;\r\n";
// This is the same frame the settings test sends, with its checksum 2852 appended.
constexpr std::string_view kSets =
    "SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,;2852;\r\n";
// One byte (10 bits) at 9600 baud.
constexpr Time kByteAt9600 = 1'041'666ns;

// Every byte due by `now`, bounded for an endless line.
std::string drain(TabloDevice& device, Time now, std::size_t limit = 10'000) {
  // Bytes are taken until the next one is not yet due at `now` or the limit is reached. The limit
  // is what lets an endless line return.
  std::string out;
  while (out.size() < limit) {
    const auto byte = device.next_byte(now);
    if (!byte)
      break;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

// The output byte by byte with the time each becomes due.
std::vector<std::pair<char, Time>> timeline(TabloDevice& device, std::size_t limit = 1000) {
  std::vector<std::pair<char, Time>> out;
  // Each byte is taken at exactly its reported due time. This records the earliest time the device
  // releases it, and the loop stops when nothing further is queued.
  while (out.size() < limit) {
    const auto due = device.next_due();
    if (!due)
      break;
    const auto byte = device.next_byte(*due);
    if (!byte)
      break;
    out.emplace_back(static_cast<char>(*byte), *due);
  }
  return out;
}

std::string exchange(TabloDevice& device, std::string_view line) {
  // Everything happens at time 0, so only output due at once is returned. For a default device
  // with no baud rate or delay, that is the whole answer.
  device.receive(line, 0ns);
  return drain(device, 0ns);
}

TEST(TabloDeviceChecksum, SumsTheByteValues) {
  // Worked sums: W+H+O+= is 87+72+79+61 = 299, R+E+A+D+= is 82+69+65+68+61 = 345, and abc is
  // 97+98+99 = 294.
  EXPECT_EQ(TabloDevice::checksum("WHO="), 299u);
  EXPECT_EQ(TabloDevice::checksum("READ="), 345u);
  EXPECT_EQ(TabloDevice::checksum("abc"), 294u);
  // 0xff counts as 255, so the sum is 256. With signed chars it would be 0.
  EXPECT_EQ(TabloDevice::checksum("\xff\x01"), 256u);  // bytes count unsigned
}

struct ExchangeCase {
  std::string_view name;
  std::string_view sent;
  std::string_view expected;
};

TEST(TabloDeviceProtocol, AnswersEachCommandOnItsOwn) {
  // Each case runs on a fresh device, so no case sees another's memory. The checksum is optional,
  // but when it is present it must be a number closed by ';'. SEND needs exactly ten non-empty,
  // comma-ended values. SETS needs nineteen integers, and negatives are accepted.
  const ExchangeCase cases[] = {
      {"who", "WHO=;299;\r\n", kIdentityLine},
      {"who without checksum", "WHO=;\r\n", kIdentityLine},
      {"read of the initial memory", "READ=;345;\r\n", kInitialRead},
      {"wrong checksum", "WHO=;300;\r\n", "ERROR\r\n"},
      {"checksum not a number", "WHO=;29x;\r\n", "ERROR\r\n"},
      {"checksum without closing separator", "WHO=;299\r\n", "ERROR\r\n"},
      {"no separator at all", "WHO=\r\n", "ERROR\r\n"},
      {"unknown command", "abc;294;\r\n", "ERROR\r\n"},
      {"commands are case-sensitive", "who=;\r\n", "ERROR\r\n"},
      {"read with an argument", "READ=1;\r\n", "ERROR\r\n"},
      {"send with nine values", "SEND=1,2,3,4,5,6,7,8,9,;\r\n", "ERROR\r\n"},
      {"send with eleven values", "SEND=1,2,3,4,5,6,7,8,9,0,1,;\r\n", "ERROR\r\n"},
      {"send without the last comma", "SEND=1,2,3,4,5,6,7,8,9,0;\r\n", "ERROR\r\n"},
      {"send with an empty value", "SEND=1,2,3,4,5,6,7,8,9,,;\r\n", "ERROR\r\n"},
      {"send with a seven-character value", "SEND=1,2,3,4,5,6,7,8,9,1.23456,;\r\n", "ERROR\r\n"},
      {"send with a letter", "SEND=1,2,3,4,5,6,7,8,9,1a,;\r\n", "ERROR\r\n"},
      {"sets with a fraction", "SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1.5,;\r\n",
       "ERROR\r\n"},
      {"sets with eighteen fields", "SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,;\r\n",
       "ERROR\r\n"},
      {"sets with a negative field",
       "SETS=-2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,;\r\n", "OK\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TabloDevice device;
    EXPECT_EQ(exchange(device, c.sent), c.expected);
  }
}

TEST(TabloDeviceProtocol, StoredValuesAndControllerFieldsComeBackInRead) {
  TabloDevice device;
  EXPECT_EQ(exchange(device, kSend), "OK\r\n");
  EXPECT_EQ(exchange(device, kSets), "OK\r\n");
  // Values and controller fields come back in READ with the three spare fields between them. The
  // new checksum is 6290.
  EXPECT_EQ(exchange(device, "READ=;345;\r\n"),
            "READ=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,0,0,0,"
            "2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,;6290;\r\n");
  EXPECT_EQ(device.values()[0], "1.2300");
  EXPECT_EQ(device.values()[9], "00000");
  EXPECT_EQ(device.controller()[6], "251");
}

TEST(TabloDeviceProtocol, RejectedCommandLeavesTheMemoryAlone) {
  TabloDevice device;
  ASSERT_EQ(exchange(device, kSend), "OK\r\n");
  // Valid fields up to the bad one must not be half stored.
  EXPECT_EQ(exchange(device, "SEND=9,9,9,9,9,9,9,9,9,x,;\r\n"), "ERROR\r\n");
  // The values are valid but the checksum is wrong, so the whole command is rejected as well.
  EXPECT_EQ(exchange(device, "SEND=9,9,9,9,9,9,9,9,9,9,;1;\r\n"), "ERROR\r\n");
  EXPECT_EQ(device.values()[0], "1.2300");
}

TEST(TabloDeviceProtocol, TestMemoryEditsShowInRead) {
  TabloDevice device;
  // The memory is edited directly. READ sends the texts as stored, without reformatting, e.g.
  // "-1.5".
  device.spare_fields()[1] = "7";
  device.values()[2] = "-1.5";
  EXPECT_EQ(exchange(device, "READ=;\r\n"),
            "READ=0.000,0.000,-1.5,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0,7,0,"
            "0,0,0,480,1200,0,0,4,1,480,1200,0,0,1,1,10,0,1,1,;5719;\r\n");
}

TEST(TabloDeviceStartValues, ListIsHeldInTheWireForm) {
  struct Case {
    std::string_view list;
    std::vector<std::string> held;  // slot by slot; "" keeps what the slot had
  };
  // Worked cases. 2.59 becomes 2.5900, 12.5 becomes 12.500, 0 becomes 00000, and 1 becomes 10000.
  // Each value is filled to five digits with trailing zeros, and any decimal point is kept.
  const Case cases[] = {
      // Padded to five digit positions, as the uploader sends them for any digit count.
      {"2.59,2.79,12.5,0,88888,1.0000", {"2.5900", "2.7900", "12.500", "00000", "88888", "1.0000"}},
      {"", {}},
      {",,3.1,", {"", "", "3.1000", ""}},
      {"1,2,3,4,5,6,7,8,9,1.5",
       {"10000", "20000", "30000", "40000", "50000", "60000", "70000", "80000", "90000", "1.5000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const auto values = parse_held_values(c.list);
    ASSERT_TRUE(values.has_value());
    TabloDevice device;
    // Slot 3 is preset so the test can show that a slot left empty or not listed keeps what it
    // had.
    device.values()[3] = "7.7700";
    device.hold(*values);
    for (std::size_t slot = 0; slot < TabloDevice::kValueCount; ++slot) {
      const std::string kept = slot == 3 ? "7.7700" : "0.000";
      const std::string wanted =
          slot < c.held.size() && !c.held[slot].empty() ? c.held[slot] : kept;
      EXPECT_EQ(device.values()[slot], wanted) << "slot " << slot;
    }
  }
  // What the board cannot hold is refused as a whole, before anything is sent.
  for (const std::string_view list : {"1,2,3,4,5,6,7,8,9,10,11", "1,2,3,4,5,6,7,8,9,10,", "2.5.9",
                                      ".5", "5.", "-1", "2,59 ", "123456", "1234.56", "x"}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(parse_held_values(list).has_value());
  }
}

TEST(TabloDeviceLines, OnlyCrLfEndsALine) {
  TabloDevice device;
  // The command arrives in pieces. A CR alone does not end it, so no answer may be due yet.
  device.receive("WHO=;2", 0ns);
  device.receive("99;\r", 0ns);
  EXPECT_EQ(drain(device, 1s), "");
  device.receive("\n", 0ns);
  EXPECT_EQ(drain(device, 1s), kIdentityLine);

  // A lone LF or CR stays part of the line, which then is no command.
  device.receive("WHO=;299;\n\rREAD=;\r\n", 0ns);
  EXPECT_EQ(drain(device, 1s), "ERROR\r\n");
  EXPECT_EQ(device.received_lines(),
            (std::vector<std::string>{"WHO=;299;", "WHO=;299;\n\rREAD=;"}));
}

struct BehaviourCase {
  std::string_view name;
  std::function<void(Behaviour&)> set;
  std::string_view sent;
  std::string expected;
};

TEST(TabloDeviceBehaviour, ChangesWhatGoesOnTheWire) {
  const std::string modem_line = "+CCLK: \"26/12/12,13:22:45+04\"\r\n";
  // This is the READ answer with its checksum raised by one: 5757 becomes 5758.
  std::string corrupt_read(kInitialRead);
  corrupt_read.replace(corrupt_read.find(";5757;"), 6, ";5758;");
  const BehaviourCase cases[] = {
      {"echo", [](Behaviour& b) { b.echo = true; }, "WHO=;299;\r\n",
       "WHO=;299;\r\n" + std::string(kIdentityLine)},
      {"fixed answer", [](Behaviour& b) { b.fixed_answer = "OK"; }, "READ=;345;\r\n", "OK\r\n"},
      {"fixed answer even to nonsense", [](Behaviour& b) { b.fixed_answer = "ERROR"; },
       "WHO=;299;\r\n", "ERROR\r\n"},
      {"modem line", [](Behaviour& b) { b.modem_lines = true; }, "WHO=;299;\r\n",
       modem_line + std::string(kIdentityLine)},
      {"echo, then modem line, then answer",
       [](Behaviour& b) {
         b.echo = true;
         b.modem_lines = true;
       },
       "WHO=;\r\n", "WHO=;\r\n" + modem_line + std::string(kIdentityLine)},
      {"corrupt checksum", [](Behaviour& b) { b.corrupt_checksum = true; }, "READ=;345;\r\n",
       corrupt_read},
      {"corrupt checksum leaves other answers", [](Behaviour& b) { b.corrupt_checksum = true; },
       "WHO=;299;\r\n", std::string(kIdentityLine)},
      {"checking off accepts a wrong checksum", [](Behaviour& b) { b.check_checksum = false; },
       "WHO=;300;\r\n", std::string(kIdentityLine)},
      {"identity", [](Behaviour& b) { b.identity = "Roror Eviro 2"; }, "WHO=;\r\n",
       "Roror Eviro 2\r\n"},
      {"silent", [](Behaviour& b) { b.silent = true; }, "WHO=;299;\r\n", ""},
      {"silent swallows echo too",
       [](Behaviour& b) {
         b.silent = true;
         b.echo = true;
       },
       "WHO=;299;\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TabloDevice device;
    c.set(device.behaviour());
    EXPECT_EQ(exchange(device, c.sent), c.expected);
  }
}

TEST(TabloDeviceBehaviour, CommandsTakeEffectWhateverIsAnswered) {
  // Silence and garbage change only what goes on the wire. The SEND values and the SETS fields are
  // stored all the same, and both lines are recorded.
  TabloDevice device;
  device.behaviour().silent = true;
  exchange(device, kSend);
  device.behaviour().silent = false;
  device.behaviour().garbage = true;
  exchange(device, kSets);
  EXPECT_EQ(device.values()[1], "4.5600");
  EXPECT_EQ(device.controller()[0], "2");
  EXPECT_EQ(device.received_lines().size(), 2u);
}

TEST(TabloDeviceBehaviour, OneCommandCanHaveAnAnswerOfItsOwn) {
  TabloDevice device;
  // A per-command answer of "ERROR" replaces the acknowledgement, and an empty one suppresses the
  // answer entirely.
  device.behaviour().answers_to["SEND="] = "ERROR";
  device.behaviour().answers_to["SETS="] = "";  // no answer at all
  EXPECT_EQ(exchange(device, "WHO=;299;\r\n"), kIdentityLine);
  EXPECT_EQ(exchange(device, kSend), "ERROR\r\n");
  EXPECT_EQ(exchange(device, kSets), "");
  EXPECT_EQ(device.values()[0], "1.2300");  // taken all the same
  device.behaviour().fixed_answer = "OK";
  EXPECT_EQ(exchange(device, kSend), "ERROR\r\n");  // its own answer wins over the fixed one
}

TEST(TabloDeviceBehaviour, GarbageNeverFormsALine) {
  TabloDevice device;
  device.behaviour().garbage = true;
  std::string wire;
  for (const std::string_view sent :
       {"WHO=;299;\r\n", "READ=;345;\r\n", "xyz;\r\n", "WHO=;1;\r\n"}) {
    const std::string answer = exchange(device, sent);
    EXPECT_FALSE(answer.empty()) << sent;
    wire += answer;
  }
  // Every garbage answer is non-empty, yet the joined output never contains CR LF, so the program
  // can never read a whole line from it.
  EXPECT_EQ(wire.find("\r\n"), std::string::npos);
}

TEST(TabloDeviceBehaviour, EndlessLineNeverEndsUntilDropped) {
  TabloDevice device;
  device.behaviour().endless_line = true;
  device.receive("WHO=;299;\r\n", 0ns);
  // With no baud rate, every byte is due at 0 ns, so only the limit stops drain at 5000 bytes.
  const std::string stream = drain(device, 0ns, 5000);
  EXPECT_EQ(stream.size(), 5000u);
  EXPECT_EQ(stream.find_first_of("\r\n"), std::string::npos);
  // A further byte is still due at 0 ns, so the line has not ended.
  EXPECT_EQ(device.next_due(), 0ns);

  device.drop_output();
  EXPECT_EQ(device.next_due(), std::nullopt);
  EXPECT_EQ(drain(device, 1s), "");
}

TEST(TabloDeviceBehaviour, EndlessLineIsPacedAtTheBaudRate) {
  TabloDevice device;
  device.behaviour().endless_line = true;
  device.behaviour().baud = 9600;
  device.receive("WHO=;\r\n", 0ns);
  // "WHO=;\r\n" is 7 bytes, so its LF arrives after 7 byte times. Answer byte k is then due at (8
  // + k) byte times.
  const Time started = 7 * kByteAt9600;  // the command's LF has arrived
  const auto bytes = timeline(device, 50);
  ASSERT_EQ(bytes.size(), 50u);
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    EXPECT_EQ(bytes[index].second, started + static_cast<int>(index + 1) * kByteAt9600) << index;
  }
}

struct PacingCase {
  std::string_view name;
  unsigned baud = 0;
  std::chrono::milliseconds delay{0};
  bool echo = false;
  Time first_due{0};
  Time last_due{0};
  std::size_t byte_count = 0;
};

TEST(TabloDeviceTiming, AnswerIsDueAfterTheCommandArrivedAndTheDelay) {
  constexpr std::size_t kCommandBytes = 11;  // "WHO=;299;" CR LF
  constexpr std::size_t kAnswerBytes = kIdentityLine.size();
  // The 11 command bytes finish arriving after 11 byte times. The 27 identity bytes follow one
  // byte time apart, so the last is due 27 byte times after that.
  const Time arrived = static_cast<int>(kCommandBytes) * kByteAt9600;
  const PacingCase cases[] = {
      {"unpaced", 0, 0ms, false, 0ns, 0ns, kAnswerBytes},
      {"unpaced with delay", 0, 40ms, false, 40ms, 40ms, kAnswerBytes},
      {"paced", 9600, 0ms, false, arrived + kByteAt9600,
       arrived + static_cast<int>(kAnswerBytes) * kByteAt9600, kAnswerBytes},
      {"paced with delay", 9600, 40ms, false, arrived + 40ms + kByteAt9600,
       arrived + 40ms + static_cast<int>(kAnswerBytes) * kByteAt9600, kAnswerBytes},
      // The echo goes at once; the answer waits for the delay and for the echo to have left.
      {"paced echo longer than the delay", 9600, 5ms, true, arrived + kByteAt9600,
       arrived + static_cast<int>(kCommandBytes + kAnswerBytes) * kByteAt9600,
       kCommandBytes + kAnswerBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TabloDevice device;
    device.behaviour().baud = c.baud;
    device.behaviour().delay = c.delay;
    device.behaviour().echo = c.echo;
    device.receive("WHO=;299;\r\n", 0ns);
    ASSERT_EQ(device.next_due(), c.first_due);
    // One nanosecond before the first due time, nothing is handed over.
    EXPECT_EQ(device.next_byte(c.first_due - 1ns), std::nullopt);
    const auto bytes = timeline(device);
    ASSERT_EQ(bytes.size(), c.byte_count);
    EXPECT_EQ(bytes.front().second, c.first_due);
    EXPECT_EQ(bytes.back().second, c.last_due);
    if (c.baud != 0) {
      for (std::size_t index = 1; index < bytes.size(); ++index) {
        // On a paced line no two bytes are closer than one byte time.
        EXPECT_GE(bytes[index].second - bytes[index - 1].second, kByteAt9600) << index;
      }
    }
  }
}

TEST(TabloDeviceTiming, HostBytesQueueBehindEachOtherOnThePacedLine) {
  TabloDevice device;
  device.behaviour().baud = 9600;
  // Written in two bursts while the line is still busy, then once more after a pause.
  device.receive("WHO=", 0ns);
  // ";\r\n" is written at one byte time, while "WHO=" is still on the line until 4 byte times. It
  // queues behind and ends at 7, so the answer starts at 8.
  device.receive(";\r\n", kByteAt9600);
  EXPECT_EQ(device.next_due(), 8 * kByteAt9600);
  drain(device, 1s);
  // By 2 s the line is idle, so the timing starts again from the moment of writing: 2 s plus 8
  // byte times.
  device.receive("WHO=;\r\n", 2s);
  EXPECT_EQ(device.next_due(), 2s + 8 * kByteAt9600);
}

TEST(TabloDeviceEvents, ComeEveryPeriodCountingUp) {
  TabloDevice device;
  device.behaviour().event_period = 100ms;
  EXPECT_EQ(device.next_due(), 100ms);
  EXPECT_EQ(drain(device, 99ms), "");
  // Events are numbered from 1 and come every 100 ms. Draining at 250 ms yields the events due at
  // 100 and 200 ms, and the next is due at 300 ms.
  EXPECT_EQ(drain(device, 250ms), "EVENT 1\r\nEVENT 2\r\n");
  EXPECT_EQ(device.next_due(), 300ms);
}

TEST(TabloDeviceEvents, WaitForTheAnswerOnThePacedLine) {
  TabloDevice device;
  device.behaviour().baud = 1200;  // the answer takes about 225 ms, over three event times
  device.behaviour().event_period = 100ms;
  device.receive("WHO=;299;\r\n", 0ns);
  std::string wire;
  for (const auto& [byte, due] : timeline(device, 200))
    wire.push_back(byte);
  // Events that fall due while the answer is still on the line wait behind it and follow in order,
  // rather than interleaving with its bytes.
  EXPECT_TRUE(wire.starts_with(std::string(kIdentityLine) + "EVENT 1\r\nEVENT 2\r\nEVENT 3\r\n"))
      << wire;
}

TEST(TabloDeviceEvents, SwitchedOnLaterStartAFreshPeriod) {
  TabloDevice device;
  EXPECT_EQ(drain(device, 5s), "");
  device.behaviour().event_period = 100ms;
  // The device last saw 5 s, so the first event comes one period after that, not at 100 ms.
  EXPECT_EQ(device.next_due(), 5s + 100ms);
  EXPECT_EQ(drain(device, 5s + 150ms), "EVENT 1\r\n");
}

TEST(TabloDeviceOutput, UnsolicitedLinesAndDropping) {
  TabloDevice device;
  // An unsolicited line is queued with its own due time, and CR LF is added.
  device.send_line("HELLO", 10ms);
  EXPECT_EQ(device.next_due(), 10ms);
  EXPECT_EQ(drain(device, 10ms), "HELLO\r\n");

  device.behaviour().delay = 50ms;
  device.receive("WHO=;\r\n", 0ns);
  // Dropping clears the answer that is still waiting out its 50 ms delay, leaving nothing due.
  device.drop_output();
  EXPECT_EQ(device.next_due(), std::nullopt);
  EXPECT_EQ(drain(device, 1s), "");
}

TEST(TabloDeviceFaults, EachKindSpoilsTheAnswerItsOwnWay) {
  const std::string identity(kIdentityLine);
  const std::string read(kInitialRead);
  struct Case {
    Fault fault;
    std::string_view command;
    std::function<void(TabloDevice&, const std::string&)> check;
  };
  const Case cases[] = {
      {Fault::DropReply, "WHO=;299;\r\n",
       [](TabloDevice&, const std::string& out) { EXPECT_EQ(out, ""); }},
      {Fault::CorruptByte, "READ=;345;\r\n",
       [&](TabloDevice&, const std::string& out) {
         // The answer keeps its length, and exactly one byte is different.
         ASSERT_EQ(out.size(), read.size());
         int differences = 0;
         for (std::size_t i = 0; i < out.size(); ++i)
           differences += out[i] != read[i] ? 1 : 0;
         EXPECT_EQ(differences, 1);
       }},
      {Fault::BadChecksum, "READ=;345;\r\n",
       [&](TabloDevice&, const std::string& out) {
         EXPECT_EQ(out, std::string(read).replace(read.find(";5757;"), 6, ";5758;"));
       }},
      {Fault::ErrorAnswer, "WHO=;299;\r\n",
       [](TabloDevice&, const std::string& out) { EXPECT_EQ(out, "ERROR\r\n"); }},
      {Fault::GarbageLine, "WHO=;299;\r\n",
       [&](TabloDevice&, const std::string& out) {
         // Garbage is put before the answer and closed with its own CR LF, so the real answer
         // still follows intact.
         EXPECT_TRUE(out.ends_with("\r\n" + identity)) << out;
         EXPECT_GT(out.size(), identity.size() + 2);
       }},
      {Fault::LateReply, "WHO=;299;\r\n",
       [&](TabloDevice& device, const std::string& out) {
         EXPECT_EQ(out, "");
         // The late answer comes due at 3000 ms and not a millisecond before.
         EXPECT_EQ(drain(device, 2999ms), "");
         EXPECT_EQ(drain(device, 3000ms), identity);
       }},
      {Fault::KeepValues, kSend,
       [](TabloDevice& device, const std::string& out) {
         // The command is acknowledged, but the memory still holds its initial value.
         EXPECT_EQ(out, "OK\r\n");
         EXPECT_EQ(device.values()[0], "0.000");
       }},
      {Fault::HangUp, "WHO=;299;\r\n",
       [](TabloDevice& device, const std::string& out) {
         EXPECT_EQ(out, "");
         // A hang-up is reported once, and taking it clears it.
         EXPECT_TRUE(device.take_hang_up());
         EXPECT_FALSE(device.take_hang_up());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    Behaviour behaviour;
    // A rate of 1 with a single kind set makes the one command meet exactly that fault.
    // fault_kinds is a bit mask indexed by the Fault value.
    behaviour.fault_rate = 1;
    behaviour.fault_kinds = 1u << static_cast<unsigned>(c.fault);
    TabloDevice device(behaviour);
    c.check(device, exchange(device, c.command));
    // Each injection is counted by kind and in total.
    EXPECT_EQ(device.faults_injected()[static_cast<std::size_t>(c.fault)], 1u);
    EXPECT_EQ(device.total_faults_injected(), 1u);
  }
}

TEST(TabloDeviceFaults, TheSeedDecidesWhichCommandsAreSpoiled) {
  const auto spoiled = [](std::uint64_t seed) {
    Behaviour behaviour;
    behaviour.fault_rate = 0.3;
    behaviour.fault_seed = seed;
    behaviour.fault_kinds = 1u << static_cast<unsigned>(Fault::ErrorAnswer);
    TabloDevice device(behaviour);
    std::string pattern;
    for (int i = 0; i < 200; ++i)
      pattern += exchange(device, "WHO=;299;\r\n") == "ERROR\r\n" ? 'x' : '.';
    return pattern;
  };
  // The same seed gives the same pattern of spoiled commands, so a failing run can be repeated.
  EXPECT_EQ(spoiled(7), spoiled(7));
  EXPECT_NE(spoiled(7), spoiled(8));
  const std::string pattern = spoiled(7);
  const auto errors = std::count(pattern.begin(), pattern.end(), 'x');
  // At rate 0.3, about 60 of the 200 commands are expected to be spoiled. The bounds 30 and 90
  // allow for chance while still catching a rate that is ignored.
  EXPECT_GT(errors, 30);
  EXPECT_LT(errors, 90);
}

}  // namespace
}  // namespace tablo::sim
