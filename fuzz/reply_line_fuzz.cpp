// Bytes from the serial port into lines, and lines into the outcome of one transaction.
//
// Input: three bytes of settings, then the bytes the port delivers.
//   byte 0: bits 0-1 the command (WHO=, READ=, SEND=, SETS=), bit 2 checksums off, bit 3 auto-load,
//           bit 4 the reader sleeps until a byte is due (as on a real port) instead of polling,
//           bit 5 the line hangs up once its bytes are out
//   byte 1: bits 0-1 the attempts (0 stands for the smallest), bits 2-5 the time-out in 10 ms
//           steps (0 stands for the smallest)
//   byte 2: bits 0-6 the time between two bytes in 50 us steps; bit 7 an endless line first (the
//           first port byte repeated past the longest line)

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "controls/controls.h"
#include "controls/testing/virtual_services.h"
#include "fuzz/fuzz_check.h"
#include "link/line_protocol.h"
#include "link/read_back.h"
#include "link/serial_port.h"
#include "link/transaction.h"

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

// The controls a transaction drives, wired as the main window wires them.
struct Rig {
  Rig(link::SerialPorts& ports, controls::Services& services)
      : timeout_timer(services, kTimerStep, false),
        auto_load_timer(services, 1000ms, false),
        event_timer(services, 1000ms, true),
        link(ports, handle, settings,
             {progress, timeout_timer, auto_load_timer, event_timer, protocol_log, settings_status,
              auto_status, checksums, one_way, auto_load},
             services) {
    progress.set_range(0, link::CommandLink::kProgressMaximum);
    settings_status.set_panels({{}});
    auto_status.set_panels({{}});
    timeout_timer.on_tick = [this] { link.timeout_tick(); };
  }

  link::PortHandle handle = kHandle;
  link::LinkSettings settings;
  controls::ProgressBar progress{nullptr};
  controls::Timer timeout_timer;
  controls::Timer auto_load_timer;
  controls::Timer event_timer;
  controls::Memo protocol_log{nullptr};
  controls::StatusBar settings_status{nullptr};
  controls::StatusBar auto_status{nullptr};
  controls::CheckBox checksums{nullptr};
  controls::CheckBox one_way{nullptr};
  controls::CheckBox auto_load{nullptr};
  link::CommandLink link;
};

int outcome_count(const link::ReplyOutcome& outcome) {
  return int{outcome.acknowledged} + int{outcome.data_error} + int{outcome.timed_out} +
         int{outcome.data_reply} + int{outcome.identified};
}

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
  fuzz::Rig rig(ports, services);
  rig.checksums.set_checked((command & 4) == 0);
  rig.auto_load.set_checked((command & 8) != 0);
  rig.settings.attempts = timing & 3;
  rig.settings.timeout_ms = ((timing >> 2) & 15) * 10;

  link::CommandLink& link = rig.link;
  link.command_text = fuzz::kCommands[command & 3];
  link.run_command();

  const link::ReplyOutcome& outcome = link.outcome;
  FUZZ_CHECK(fuzz::outcome_count(outcome) == 1);
  FUZZ_CHECK(!rig.timeout_timer.enabled());
  FUZZ_CHECK(rig.event_timer.enabled());
  FUZZ_CHECK(rig.auto_load_timer.enabled() == rig.auto_load.checked());
  FUZZ_CHECK(link.reply_line.size() <= link::LineAssembler::kMaxLineLength);
  FUZZ_CHECK(link.line.line().size() <= link::LineAssembler::kMaxLineLength);
  for (const std::string& line : rig.protocol_log.lines())
    FUZZ_CHECK(line.size() <= link::LineAssembler::kMaxLineLength);
  const std::string_view reply = link.reply_line;
  if (outcome.acknowledged)
    FUZZ_CHECK(reply == "OK");
  if (outcome.data_error)
    FUZZ_CHECK(reply == "ERROR");
  if (outcome.identified)
    FUZZ_CHECK(reply.starts_with("Roror Eviro"));
  if (outcome.data_reply) {
    FUZZ_CHECK(reply.starts_with("READ"));
    // As the read-back takes a data reply.
    link::reply_checksum_valid(reply);
    link::ValueFieldArray fields;
    if (link::parse_read_fields(reply, fields))
      link::convert_controller_fields(fields);
  }
  return 0;
}
