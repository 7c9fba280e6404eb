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

// How a transaction ended: the reply of its last attempt.
enum class ReplyOutcome {
  Acknowledged,  // "OK"
  DataError,     // "ERROR"
  TimedOut,      // no classified line in time, or the line is gone
  DataReply,     // a line beginning "READ"
  Identified,    // a line beginning "Roror Eviro"
  NotSent,       // another transaction held the line: nothing went out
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
