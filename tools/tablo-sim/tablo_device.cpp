/*
 * Implements the tablo model. receive splits the host's bytes into lines at CR LF and hands each
 * one to complete_line. complete_line draws a fault, gets the protocol reply from respond and
 * execute, then lets the behaviours rewrite, delay or withhold it before queuing its bytes with
 * due times. The transport pulls bytes with next_byte and sleeps until next_due. output_free_at_
 * keeps echoes, answers and events from overlapping on the line. Events are generated whenever the
 * device is driven (next_byte, complete_line, send_line), not by a timer of their own.
 */
#include "tools/tablo-sim/tablo_device.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace tablo::sim {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kOk = "OK";
constexpr std::string_view kError = "ERROR";
constexpr std::string_view kModemLine = "+CCLK: \"26/12/12,13:22:45+04\"";
// Stray lone CR and LF, placed so that consecutive answers cannot pair them up either.
constexpr std::string_view kGarbage =
    "#\x01\r\xfe"
    "@\n";
// Cycled through by endless_position_ to make up the endless line.
constexpr std::string_view kEndlessCharacters = "0123456789.";
// A SEND= or SETS= field longer than this is rejected: "2.5900" fits, "2.59000" does not.
constexpr std::size_t kMaxFieldLength = 6;
// Every value is sent with this many digits whatever the board shows.
constexpr std::size_t kDigitPositions = 5;
// One start bit, eight data bits and one stop bit make ten bit times, so at 9600 baud byte_time is
// 10 s / 9600, truncated to 1041666 ns.
constexpr std::chrono::nanoseconds kByteAtOneBaud{std::chrono::seconds{10}};

// Checks only the character set, not where '-' or '.' stand. Empty fields pass here, but
// split_fields rejects them before this is called.
bool is_value_field(std::string_view field) {
  return std::all_of(field.begin(), field.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Allows one leading minus; "-" alone fails because is_digits needs at least one digit.
bool is_integer_field(std::string_view field) {
  if (!field.empty() && field.front() == '-')
    field.remove_prefix(1);
  return is_digits(field);
}

// "a,b,c," into its fields; nothing unless there are exactly `count`, each acceptable.
template <typename Acceptable>
std::optional<std::vector<std::string>> split_fields(std::string_view text, std::size_t count,
                                                     Acceptable acceptable) {
  std::vector<std::string> fields;
  // Every field must end in a comma, so "1,2" without a trailing comma gives nothing. "1,2," with
  // count 2 gives {"1","2"}, and empty text gives no fields, which is accepted only when count is
  // zero.
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
      return std::nullopt;
    const std::string_view field = text.substr(0, comma);
    if (field.empty() || field.size() > kMaxFieldLength || !acceptable(field))
      return std::nullopt;
    fields.emplace_back(field);
    text.remove_prefix(comma + 1);
  }
  if (fields.size() != count)
    return std::nullopt;
  return fields;
}

}  // namespace

std::optional<HeldValues> parse_held_values(std::string_view list) {
  HeldValues values;
  // The slot check comes before the entry is looked at, so an eleventh entry is rejected even when
  // it is empty: ten values followed by a trailing comma fail.
  for (std::size_t slot = 0;; ++slot) {
    const std::size_t comma = list.find(',');
    const std::string_view entry = list.substr(0, comma);
    if (slot == values.size())
      return std::nullopt;
    if (!entry.empty()) {
      const std::size_t point = entry.find('.');
      // The point must be single and have a character on each side, so "2.59" passes and ".5",
      // "5." and "1.2.3" fail.
      const bool inner_point =
          point == std::string_view::npos || (point > 0 && point + 1 < entry.size() &&
                                              entry.find('.', point + 1) == std::string_view::npos);
      const auto digit_count = static_cast<std::size_t>(
          std::count_if(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; }));
      const bool digits_only =
          digit_count + (point == std::string_view::npos ? 0 : 1) == entry.size();
      if (!inner_point || !digits_only || digit_count > kDigitPositions)
        return std::nullopt;
      // The entry is padded with zeros up to five digits, so "2.59" (three digits) is held as
      // "2.5900".
      values[slot] = std::string(entry) + std::string(kDigitPositions - digit_count, '0');
    }
    if (comma == std::string_view::npos)
      return values;
    list.remove_prefix(comma + 1);
  }
}

TabloDevice::TabloDevice(Behaviour behaviour) : behaviour_(std::move(behaviour)) {}

// Slots with nothing keep what they hold, so hold can be applied over the defaults.
void TabloDevice::hold(const HeldValues& values) {
  for (std::size_t slot = 0; slot < values.size(); ++slot) {
    if (values[slot])
      values_[slot] = *values[slot];
  }
}

// Adds each byte as unsigned and wraps modulo 2^32. "WHO=" gives 87 + 72 + 79 + 61 = 299.
std::uint32_t TabloDevice::checksum(std::string_view text) {
  std::uint32_t sum = 0;
  for (const char c : text)
    sum += static_cast<unsigned char>(c);
  return sum;
}

Time TabloDevice::byte_time() const {
  if (behaviour_.baud == 0)
    return Time{0};
  return kByteAtOneBaud / behaviour_.baud;
}

// Each byte arrives one byte time after the later of now and the previous byte's arrival, so at
// 9600 baud three bytes written at 0 arrive at about 1.04, 2.08 and 3.13 ms. A line completes at
// its LF's arrival, and a lone LF without CR does not end a line. The clear after the move is
// needed because a moved-from string has no guaranteed content.
void TabloDevice::receive(std::string_view bytes, Time now) {
  for (const char c : bytes) {
    input_free_at_ = std::max(now, input_free_at_) + byte_time();
    partial_line_.push_back(c);
    if (partial_line_.ends_with(kLineEnd)) {
      partial_line_.resize(partial_line_.size() - kLineEnd.size());
      const std::string line = std::move(partial_line_);
      partial_line_.clear();
      complete_line(line, input_free_at_);
    }
  }
}

// Indexes by the enum's value, so the names must stay in the order of Fault.
const char* fault_name(Fault fault) {
  static constexpr std::array<const char*, kFaultKinds> kNames = {
      "dropped reply", "corrupted byte", "bad checksum", "ERROR answer",
      "garbage line",  "late reply",     "kept values",  "hang-up"};
  return kNames[static_cast<std::size_t>(fault)];
}

std::uint64_t TabloDevice::total_faults_injected() const {
  std::uint64_t total = 0;
  for (const std::uint64_t count : faults_)
    total += count;
  return total;
}

// Returns the flag and resets it, so each hang-up fault is reported to the transport only once.
bool TabloDevice::take_hang_up() {
  return std::exchange(hang_up_, false);
}

// With a zero rate nothing is drawn and the generator is not even created. Otherwise there is one
// draw to decide, and a second to pick among the allowed kinds, so the same seed and the same
// commands give the same faults.
std::optional<Fault> TabloDevice::draw_fault() {
  if (behaviour_.fault_rate <= 0)
    return std::nullopt;
  if (!random_)
    random_.emplace(behaviour_.fault_seed);
  if (std::uniform_real_distribution<double>(0, 1)(*random_) >= behaviour_.fault_rate)
    return std::nullopt;
  // Bit n of fault_kinds allows Fault n: 0x05 allows only DropReply and BadChecksum.
  std::vector<Fault> allowed;
  for (std::size_t kind = 0; kind < kFaultKinds; ++kind) {
    if ((behaviour_.fault_kinds >> kind) & 1u)
      allowed.push_back(static_cast<Fault>(kind));
  }
  if (allowed.empty())
    return std::nullopt;
  const Fault fault =
      allowed[std::uniform_int_distribution<std::size_t>(0, allowed.size() - 1)(*random_)];
  ++faults_[static_cast<std::size_t>(fault)];
  return fault;
}

// The line is recorded, and respond runs and updates memory, before any behaviour decides whether
// an answer goes out. An empty per-command answer, silent, a dropped reply and a hang-up all
// return before anything is queued, including the echo.
void TabloDevice::complete_line(const std::string& line, Time arrived) {
  received_lines_.push_back(line);
  std::optional<Fault> fault = draw_fault();
  const bool is_send = line.starts_with("SEND=");
  if (fault == Fault::KeepValues && !is_send)
    fault = Fault::DropReply;
  std::string reply = respond(line, !behaviour_.keep_values && fault != Fault::KeepValues);
  const auto name_end = line.find('=');
  const auto own_answer =
      name_end == std::string::npos
          ? behaviour_.answers_to.end()
          : behaviour_.answers_to.find(std::string_view(line).substr(0, name_end + 1));
  if (own_answer != behaviour_.answers_to.end()) {
    if (own_answer->second.empty())
      return;
    reply = own_answer->second;
  }
  if (behaviour_.silent)
    return;
  if (fault == Fault::DropReply)
    return;
  if (fault == Fault::HangUp) {
    hang_up_ = true;
    return;
  }
  if (fault == Fault::ErrorAnswer)
    reply = std::string(kError);
  // Only a READ= reply that contains ';' can carry a wrong checksum. The checksum is rebuilt over
  // the body plus one, and any other reply gets a corrupted byte instead.
  if (fault == Fault::BadChecksum) {
    const auto separator = reply.find(';');
    if (separator != std::string::npos && reply.starts_with("READ=")) {
      const std::string body = reply.substr(0, separator);
      reply = body + ";" + std::to_string(checksum(body) + 1) + ";";
    } else {
      fault = Fault::CorruptByte;
    }
  }
  // The XOR value is drawn from 1 to 255, so the chosen byte always changes. random_ is set
  // because a fault was drawn.
  if (fault == Fault::CorruptByte && !reply.empty()) {
    const std::size_t at =
        std::uniform_int_distribution<std::size_t>(0, reply.size() - 1)(*random_);
    const auto flip = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(*random_));
    reply[at] = static_cast<char>(reply[at] ^ flip);
  }

  // Events due before the line arrived are queued first, so they leave before the echo.
  queue_events_until(arrived);
  if (behaviour_.echo)
    queue(line + std::string(kLineEnd), arrived);

  Time answer_at = arrived + behaviour_.delay;
  if (fault == Fault::LateReply)
    answer_at += behaviour_.fault_delay;
  // Events falling between arrival and the answer time go out before the answer.
  queue_events_until(answer_at);
  if (fault == Fault::GarbageLine)
    queue("\x01#~ %&\x7f" + std::string(kLineEnd), answer_at);
  // Once started, the endless line is not restarted by later commands. Neither the answer nor the
  // modem line is queued while it runs.
  if (behaviour_.endless_line) {
    if (!endless_due_)
      endless_due_ = std::max(answer_at, output_free_at_) + byte_time();
    return;
  }
  if (behaviour_.modem_lines)
    queue(std::string(kModemLine) + std::string(kLineEnd), answer_at);
  // Precedence: garbage over a fixed answer, and a fixed answer over the reply. A per-command
  // answer is not overridden by the fixed answer.
  if (behaviour_.garbage) {
    queue(kGarbage, answer_at);
  } else if (behaviour_.fixed_answer && own_answer == behaviour_.answers_to.end()) {
    queue(*behaviour_.fixed_answer + std::string(kLineEnd), answer_at);
  } else {
    queue(reply + std::string(kLineEnd), answer_at);
  }
}

// Without ';' the line is answered ERROR. "CMD;" is taken without a check. "WHO=;299;" passes
// because 299 is the sum of "WHO=". With check_checksum off, anything after ';' is ignored.
std::string TabloDevice::respond(std::string_view line, bool store_values) {
  const std::size_t separator = line.find(';');
  if (separator == std::string_view::npos)
    return std::string(kError);
  const std::string_view command = line.substr(0, separator);
  const std::string_view checksum_part = line.substr(separator + 1);

  // "CMD;" carries no checksum and is taken as it is.
  if (!checksum_part.empty() && behaviour_.check_checksum) {
    if (!checksum_part.ends_with(';'))
      return std::string(kError);
    const std::string_view digits = checksum_part.substr(0, checksum_part.size() - 1);
    // is_digits excludes signs and empty text, and from_chars still catches a number too large for
    // 64 bits.
    if (!is_digits(digits))
      return std::string(kError);
    std::uint64_t sent = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), sent);
    if (error != std::errc{} || end != digits.data() + digits.size())
      return std::string(kError);
    if (sent != checksum(command))
      return std::string(kError);
  }
  return execute(command, store_values);
}

// WHO= and READ= must match exactly, with nothing after "=". SEND= needs exactly ten fields and
// changes values_ only when store_values is set. SETS= needs nineteen integer fields and is always
// stored.
std::string TabloDevice::execute(std::string_view command, bool store_values) {
  constexpr std::string_view kWho = "WHO=";
  constexpr std::string_view kRead = "READ=";
  constexpr std::string_view kSend = "SEND=";
  constexpr std::string_view kSets = "SETS=";

  if (command == kWho)
    return behaviour_.identity;
  if (command == kRead)
    return read_reply();
  if (command.starts_with(kSend)) {
    const auto fields = split_fields(command.substr(kSend.size()), kValueCount, is_value_field);
    if (!fields)
      return std::string(kError);
    if (store_values)
      std::copy(fields->begin(), fields->end(), values_.begin());
    return std::string(kOk);
  }
  if (command.starts_with(kSets)) {
    const auto fields =
        split_fields(command.substr(kSets.size()), kControllerFieldCount, is_integer_field);
    if (!fields)
      return std::string(kError);
    std::copy(fields->begin(), fields->end(), controller_.begin());
    return std::string(kOk);
  }
  return std::string(kError);
}

// Ten values, three spare fields and nineteen controller fields, each followed by a comma, then
// ";sum;". The sum covers everything from "READ=" to the last comma.
std::string TabloDevice::read_reply() const {
  std::string reply = "READ=";
  for (const auto& field : values_)
    reply += field + ",";
  for (const auto& field : spare_fields_)
    reply += field + ",";
  for (const auto& field : controller_)
    reply += field + ",";
  std::uint32_t sum = checksum(reply);
  if (behaviour_.corrupt_checksum)
    ++sum;
  return reply + ";" + std::to_string(sum) + ";";
}

// Each byte is due once it has fully left. With a 1 ms byte time, a start at 5 ms and the line
// free at 3 ms, three bytes fall due at 6, 7 and 8 ms, and output_free_at_ becomes 8 ms. Without
// pacing, every byte is due at the start.
void TabloDevice::queue(std::string_view bytes, Time start) {
  Time at = std::max(start, output_free_at_);
  for (const char c : bytes) {
    at += byte_time();
    output_.push_back({static_cast<std::uint8_t>(c), at});
  }
  output_free_at_ = at;
}

// Each event is stamped at its period point, though queue may push it later while the line is
// busy. With a 1000 ms period, the last event at 0 and until at 3500 ms, events 1, 2 and 3 are
// queued at 1000, 2000 and 3000 ms.
void TabloDevice::queue_events_until(Time until) {
  const Time period = behaviour_.event_period;
  if (period <= Time{0}) {
    // Switching events on later starts a fresh period instead of a burst of missed ones.
    last_event_at_ = std::max(last_event_at_, until);
    return;
  }
  while (last_event_at_ + period <= until) {
    last_event_at_ += period;
    ++event_count_;
    queue("EVENT " + std::to_string(event_count_) + std::string(kLineEnd), last_event_at_);
  }
}

// Queued output goes before the endless line. last_sent_due_ records the due time of the last byte
// handed out, for drop_output.
std::optional<std::uint8_t> TabloDevice::next_byte(Time now) {
  queue_events_until(now);
  if (!output_.empty() && output_.front().due <= now) {
    const OutputByte byte = output_.front();
    output_.pop_front();
    last_sent_due_ = byte.due;
    return byte.value;
  }
  // Each character is due one byte time after the previous one; without pacing the due time stays
  // put, so every call returns another character.
  if (streaming() && *endless_due_ <= now) {
    const char c = kEndlessCharacters[endless_position_ % kEndlessCharacters.size()];
    ++endless_position_;
    last_sent_due_ = *endless_due_;
    *endless_due_ += byte_time();
    return static_cast<std::uint8_t>(c);
  }
  return std::nullopt;
}

// The earliest of the queue's front, the endless line and the first byte of the next event.
// Nothing means run waits for input without a timeout.
std::optional<Time> TabloDevice::next_due() const {
  std::optional<Time> due;
  const auto consider = [&due](Time candidate) {
    if (!due || candidate < *due)
      due = candidate;
  };
  if (!output_.empty())
    consider(output_.front().due);
  if (streaming())
    consider(*endless_due_);
  if (behaviour_.event_period > Time{0}) {
    consider(std::max(last_event_at_ + behaviour_.event_period, output_free_at_) + byte_time());
  }
  return due;
}

// Events due by now are queued first, so they precede this line.
void TabloDevice::send_line(std::string_view line, Time now) {
  queue_events_until(now);
  queue(std::string(line) + std::string(kLineEnd), now);
}

// Resetting output_free_at_ to the last byte actually sent keeps new output from waiting behind
// dropped bytes. Queued events are dropped with the rest, and the endless line stops until the
// next command.
void TabloDevice::drop_output() {
  output_.clear();
  endless_due_.reset();
  output_free_at_ = last_sent_due_;
}

}  // namespace tablo::sim
