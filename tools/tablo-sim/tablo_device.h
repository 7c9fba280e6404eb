#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tablo::sim {

// Times are durations since an origin that the transport chooses (steady clock or virtual clock).
using Time = std::chrono::nanoseconds;

struct Behaviour {
  bool echo = false;    // repeat the command line (without CR LF) before answering
  bool silent = false;  // take commands, never answer
  std::optional<std::string> fixed_answer;  // answer every command with this line ("ERROR", "OK")
  // Answers for one command only, by its name up to "=" ("SEND="): that line, or no answer at all
  // when it is empty. The tablo can then identify itself but fail an upload.
  std::map<std::string, std::string, std::less<>> answers_to;
  bool corrupt_checksum = false;       // the READ= reply carries its checksum plus one
  bool keep_values = false;            // acknowledge a valid SEND= without storing it
  bool modem_lines = false;            // a modem clock line "+CCLK: ..." before every answer
  bool garbage = false;                // answer with bytes that never form a line
  bool endless_line = false;           // after a command, stream characters forever without CR LF
  bool check_checksum = true;          // a command whose checksum is wrong is answered "ERROR"
  std::chrono::milliseconds delay{0};  // wait before each answer
  std::chrono::milliseconds event_period{0};  // unsolicited "EVENT " lines; 0: none
  unsigned baud = 0;                          // pace both directions at this rate; 0: no pacing
  std::string identity = "Roror Eviro virtual tablo";
  // Seeded fault injection: each command is spoiled with this probability by one fault drawn at
  // random from the kinds of Fault. The same seed gives the same faults for the same commands.
  double fault_rate = 0;
  std::uint64_t fault_seed = 1;
  std::chrono::milliseconds fault_delay{3000};  // how late a delayed answer comes
  std::uint32_t fault_kinds = 0xff;             // the kinds that may be drawn, bit n for Fault n
};

// What the fault injection can do to one command.
enum class Fault {
  DropReply = 0,    // take the command, answer nothing
  CorruptByte = 1,  // change one byte of the answer
  BadChecksum = 2,  // a "READ=" answer with its checksum plus one (others: a corrupt byte)
  ErrorAnswer = 3,  // answer "ERROR" whatever the command did
  GarbageLine = 4,  // a line of junk before the answer
  LateReply = 5,    // answer after the fault delay
  KeepValues = 6,   // acknowledge "SEND=" without storing its values (others: dropped answer)
  HangUp = 7,       // the line goes away; the transport decides what that means
};
inline constexpr std::size_t kFaultKinds = 8;
const char* fault_name(Fault fault);

inline constexpr std::size_t kHeldValueCount = 10;
// Values for the tablo to start with, slot by slot; nothing where a slot keeps what it holds.
using HeldValues = std::array<std::optional<std::string>, kHeldValueCount>;

// A list such as "2.59,2.79,,1.5" in the form the tablo holds values: the uploader pads every
// value with "0" to five digit positions whatever the board's digit count, so "2.59" is held as
// "2.5900" and read back as 2.59. An empty entry, or a slot past the list's end, keeps its value.
// Nothing when there are more than ten entries or an entry is not digits with at most one inner
// "." and at most five digits.
std::optional<HeldValues> parse_held_values(std::string_view list);

// The tablo's side of the line protocol, without any transport: bytes the host wrote go in with
// the time they were written, bytes the tablo sends come out when they are due. The virtual tablo
// on a pseudo-terminal and the in-process fake port of the tests both drive this model.
//
// Behaviours change only what goes on the wire: a valid command always updates the memory.
// Silent suppresses everything a command would cause (echo and modem line included); events are
// unsolicited and keep coming. An endless line replaces the answer and runs until drop_output()
// or until the behaviour is switched off; garbage wins over a fixed answer. Events are numbered
// from 1 and counted from the last time the device was driven while they were off.
//
// Timing with pacing: a byte occupies the line for one byte time, so a byte written at t has
// arrived at t + byte time (later while earlier bytes are still arriving). An answer starts
// leaving at completion + delay, or when the previous output has left, and each of its bytes is
// due when it has fully left. Without pacing the byte time is zero.
class TabloDevice {
 public:
  static constexpr std::size_t kValueCount = kHeldValueCount;
  static constexpr std::size_t kControllerFieldCount = 19;

  explicit TabloDevice(Behaviour behaviour = {});

  Behaviour& behaviour() { return behaviour_; }
  const Behaviour& behaviour() const { return behaviour_; }

  // Bytes written by the host at `now`. With pacing they arrive one byte time apart; a command
  // is complete when its LF has arrived, and its answer is scheduled from then (plus the delay).
  void receive(std::string_view bytes, Time now);

  // The next byte that is due by `now`, if any.
  std::optional<std::uint8_t> next_byte(Time now);
  // When the next byte becomes due (an endless line is always due); nothing when idle.
  std::optional<Time> next_due() const;

  // Queues one unsolicited line (CR LF is added).
  void send_line(std::string_view line, Time now);
  // Drops everything not yet sent.
  void drop_output();

  // The tablo's memory.
  std::array<std::string, kValueCount>& values() { return values_; }
  void hold(const HeldValues& values);
  std::array<std::string, 3>& spare_fields() { return spare_fields_; }  // READ= fields 11 to 13
  std::array<std::string, kControllerFieldCount>& controller() { return controller_; }

  // Every complete line received, without CR LF, in order.
  const std::vector<std::string>& received_lines() const { return received_lines_; }
  void forget_received_lines() { received_lines_.clear(); }

  // How many faults of each kind were injected.
  const std::array<std::uint64_t, kFaultKinds>& faults_injected() const { return faults_; }
  std::uint64_t total_faults_injected() const;
  // True once after a hang-up fault: the transport then drops the line.
  bool take_hang_up();

  // The sum of the byte values of `text`, as the line protocol checks it.
  static std::uint32_t checksum(std::string_view text);

 private:
  struct OutputByte {
    std::uint8_t value = 0;
    Time due{0};
  };

  // How long one byte (start bit, 8 data bits, stop bit) occupies the line; zero without pacing.
  Time byte_time() const;
  void complete_line(const std::string& line, Time arrived);
  // Applies the command to the memory and returns the protocol's reply (without CR LF).
  std::string respond(std::string_view line, bool store_values);
  std::string execute(std::string_view command, bool store_values);
  // The fault for the next command, if the injection draws one.
  std::optional<Fault> draw_fault();
  std::string read_reply() const;
  // Queues bytes that start leaving at `start`, or once the line is free if that is later.
  void queue(std::string_view bytes, Time start);
  void queue_events_until(Time until);
  bool streaming() const { return behaviour_.endless_line && endless_due_.has_value(); }

  Behaviour behaviour_;
  std::array<std::string, kValueCount> values_ = {"0.000", "0.000", "0.000", "0.000", "0.000",
                                                  "0.000", "0.000", "0.000", "0.000", "0.000"};
  std::array<std::string, 3> spare_fields_ = {"0", "0", "0"};
  std::array<std::string, kControllerFieldCount> controller_ = {
      "0",    "0", "0", "480", "1200", "0",  "0", "4", "1", "480",
      "1200", "0", "0", "1",   "1",    "10", "0", "1", "1"};
  std::vector<std::string> received_lines_;

  std::string partial_line_;
  Time input_free_at_{0};  // when the host's last byte has fully arrived
  std::deque<OutputByte> output_;
  Time output_free_at_{0};  // when the last queued byte has fully left
  Time last_sent_due_{0};
  std::optional<Time> endless_due_;  // the endless line's next character; nothing when not started
  std::size_t endless_position_ = 0;
  Time last_event_at_{0};
  std::uint64_t event_count_ = 0;
  std::optional<std::mt19937_64> random_;  // seeded at the first draw
  std::array<std::uint64_t, kFaultKinds> faults_{};
  bool hang_up_ = false;
};

}  // namespace tablo::sim
