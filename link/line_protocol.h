#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tablo::link {

// The sum of the byte values (0 to 255) of every character, as a 32-bit integer.
std::uint32_t text_checksum(std::string_view text);

// Frames a bare command in place: a caller's CR LF is taken off, then ";" and the checksum in
// decimal (when checksums are on), then ";" and CR LF.
void frame_command(std::string& command_text, bool with_checksum);

// Rounds numerator / denominator (both positive) to the nearest integer, a half to the even one.
long long round_half_even(long long numerator, long long denominator);

// The outcome of one attempt: exactly one flag is set when it ends.
struct ReplyOutcome {
  bool acknowledged = false;  // "OK"
  bool data_error = false;    // "ERROR"
  bool timed_out = false;
  bool data_reply = false;  // a line beginning "READ"
  bool identified = false;  // a line beginning "Roror Eviro"

  void clear() { *this = ReplyOutcome{}; }
  bool any() const { return acknowledged || data_error || timed_out || data_reply || identified; }
  bool operator==(const ReplyOutcome&) const = default;
};

// Assembles received bytes into lines. Only the pair CR LF ends a line; a lone CR or LF is
// dropped. A device that never ends its line cannot grow the buffer past kMaxLineLength: the
// excess is dropped.
class LineAssembler {
 public:
  static constexpr std::size_t kMaxLineLength = 4096;

  // Takes one byte; true when it completed a line (read it with line(), then clear_line()).
  bool push(std::uint8_t byte);

  const std::string& line() const { return line_; }
  void clear_line() { line_.clear(); }
  // Also forgets the previous and the current character.
  void reset();

 private:
  std::string line_;
  int previous_ = -1;  // -1: none
  int current_ = -1;
};

}  // namespace tablo::link
