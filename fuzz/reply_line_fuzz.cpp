// Bytes from the serial port into lines, and lines into the outcome of one transaction.
//
// Input: three bytes of settings, then the bytes the port delivers.
//   byte 0: bits 0-1 the command (WHO=, READ=, SEND=, SETS=), bit 2 checksums off, bit 3 unused,
//           bit 4 the reader sleeps until a byte is due (as on a real port) instead of polling,
//           bit 5 the line hangs up once its bytes are out
//   byte 1: bits 0-1 the attempts (0 stands for the smallest), bits 2-5 the time-out in 10 ms
//           steps (0 stands for the smallest)
//   byte 2: bits 0-6 the time between two bytes in 50 us steps; bit 7 an endless line first (the
//           first port byte repeated past the longest line)

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "controls/testing/virtual_services.h"
#include "fuzz/fuzz_check.h"
#include "link/line_protocol.h"
#include "link/read_back.h"
#include "link/serial_port.h"
#include "link/transaction.h"
#include "tests/support/link_rig.h"

namespace tablo::fuzz {
namespace {

using namespace std::chrono_literals;
using controls::testing::VirtualClock;

constexpr link::PortHandle kHandle = 100;
// The period of the main window's time-out timer.
constexpr std::chrono::milliseconds kTimerStep{10};

const std::array<const char*, 4> kCommands = {
    "WHO=",
    "READ=",
    "SEND=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,",
    "SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,",
};

// A port that delivers the input's bytes, the first once the command has gone out and each next
// one `pace` later. Time is virtual and moves only on reads, as the real port's short wait does.
class ReplayPorts : public link::SerialPorts {
 public:
  struct Line {
    bool offers_descriptor = false;
    bool hangs_up_when_done = false;
  };

  ReplayPorts(VirtualClock& clock, std::string bytes, VirtualClock::duration pace, Line line)
      : clock_(clock), bytes_(std::move(bytes)), pace_(pace), line_(line) {}

  // When the next byte is due; nothing once every byte is out.
  std::optional<VirtualClock::duration> next_due() const {
    if (!origin_ || done())
      return std::nullopt;
    return due(next_);
  }

  link::PortHandle open(std::string_view, std::uint32_t, link::Parity) override { return kHandle; }
  void close(link::PortHandle) override {}
  void purge_transmit(link::PortHandle) override {}
  // Drops what has arrived and was not read; bytes still on their way come later.
  void purge_receive(link::PortHandle) override {
    while (origin_ && next_ < bytes_.size() && due(next_) <= clock_.now())
      ++next_;
  }
  bool write_byte(link::PortHandle, std::uint8_t) override {
    if (!origin_)
      origin_ = clock_.now();
    return true;
  }
  std::optional<std::uint8_t> read_byte(link::PortHandle) override {
    if (done()) {
      // Nothing more can come: skip to the time-out timer's next tick, which is all that can
      // happen, instead of waiting in 1 ms steps.
      clock_.advance(kTimerStep);
      return std::nullopt;
    }
    const auto deadline = clock_.now() + 1ms;
    if (origin_ && due(next_) <= deadline) {
      clock_.advance_to(due(next_));
      return static_cast<std::uint8_t>(bytes_[next_++]);
    }
    clock_.advance_to(deadline);
    return std::nullopt;
  }

  link::InputWatch input_watch(link::PortHandle) const override {
    if (line_.hangs_up_when_done && done())
      return {.descriptor = -1, .gone = true};
    if (line_.offers_descriptor)
      return {.descriptor = kDescriptor, .gone = false};
    return {};
  }

  static constexpr int kDescriptor = 7;

 private:
  bool done() const { return origin_ && next_ == bytes_.size(); }
  VirtualClock::duration due(std::size_t index) const {
    return *origin_ + pace_ * static_cast<long long>(index);
  }

  VirtualClock& clock_;
  std::string bytes_;
  VirtualClock::duration pace_;
  Line line_;
  std::optional<VirtualClock::duration> origin_;
  std::size_t next_ = 0;
};

// Lines straight from the bytes, with no time between them: none holds a line end or is longer
// than the assembler allows.
void check_lines(std::string_view bytes) {
  link::LineAssembler line;
  for (char c : bytes) {
    if (line.push(static_cast<std::uint8_t>(c))) {
      FUZZ_CHECK(line.line().find_first_of("\r\n") == std::string::npos);
      line.clear_line();
    }
    FUZZ_CHECK(line.line().size() <= link::LineAssembler::kMaxLineLength);
  }
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  std::string_view input = fuzz::as_text(data, size);
  const std::uint8_t command = fuzz::take_byte(input);
  const std::uint8_t timing = fuzz::take_byte(input);
  const std::uint8_t pacing = fuzz::take_byte(input);

  std::string bytes;
  if ((pacing & 0x80) != 0 && !input.empty())
    bytes.assign(link::LineAssembler::kMaxLineLength + 8, input.front());
  bytes += input;
  fuzz::check_lines(bytes);

  controls::testing::VirtualServices services;
  const fuzz::ReplayPorts::Line line{.offers_descriptor = (command & 0x10) != 0,
                                     .hangs_up_when_done = (command & 0x20) != 0};
  fuzz::ReplayPorts ports(services.clock(), bytes, (pacing & 0x7f) * std::chrono::microseconds(50),
                          line);
  services.input_due = [&ports](int descriptor) {
    FUZZ_CHECK(descriptor == fuzz::ReplayPorts::kDescriptor);
    return ports.next_due();
  };
  testing::LinkRig rig(ports, services);
  rig.handle = fuzz::kHandle;
  rig.options.checksums = (command & 4) == 0;
  rig.settings.attempts = timing & 3;
  rig.settings.timeout_ms = ((timing >> 2) & 15) * 10;

  const link::ReplyOutcome outcome = rig.run(fuzz::kCommands[command & 3]);

  FUZZ_CHECK(outcome != link::ReplyOutcome::NotSent);
  FUZZ_CHECK(!rig.waiter.tick.enabled());
  FUZZ_CHECK(rig.observer.started == 1 && rig.observer.ended == 1);
  FUZZ_CHECK(rig.observer.attempts >= 1 && rig.observer.attempts <= std::max(1, timing & 3));
  FUZZ_CHECK(rig.observer.progress >= 0 &&
             rig.observer.progress <= link::CommandLink::kProgressMaximum);
  FUZZ_CHECK(rig.last.reply_line.size() <= link::LineAssembler::kMaxLineLength);
  FUZZ_CHECK(rig.link.line.line().size() <= link::LineAssembler::kMaxLineLength);
  for (const std::string& line : rig.observer.lines)
    FUZZ_CHECK(line.size() <= link::LineAssembler::kMaxLineLength);
  const std::string_view reply = rig.last.reply_line;
  if (outcome == link::ReplyOutcome::Acknowledged)
    FUZZ_CHECK(reply == "OK");
  if (outcome == link::ReplyOutcome::DataError)
    FUZZ_CHECK(reply == "ERROR");
  if (outcome == link::ReplyOutcome::Identified)
    FUZZ_CHECK(reply.starts_with("Roror Eviro"));
  if (outcome == link::ReplyOutcome::DataReply) {
    FUZZ_CHECK(reply.starts_with("READ"));
    // As the read-back takes a data reply.
    link::reply_checksum_valid(reply);
    link::ValueFieldArray fields;
    if (link::parse_read_fields(reply, fields))
      link::convert_controller_fields(fields);
  }
  return 0;
}
