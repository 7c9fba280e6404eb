/*
 * Frames commands with a checksum and a terminator, rounds integer ratios half to even, and splits
 * received bytes into lines ended by CR LF.
 */
#include "link/line_protocol.h"

#include <algorithm>

namespace tablo::link {

namespace {
constexpr char kCR = '\r';
constexpr char kLF = '\n';
}  // namespace

std::uint32_t text_checksum(std::string_view text) {
  std::uint32_t sum = 0;
  for (unsigned char c : text)
    sum += c;
  return sum;
}

void frame_command(std::string& command_text, bool with_checksum) {
  if (!command_text.empty() && command_text.back() == kLF) {
    // When the text ends in LF, the last two characters are removed as CR LF; a lone "\n" is
    // erased whole.
    command_text.erase(command_text.size() - std::min<std::size_t>(2, command_text.size()));
  }
  if (with_checksum) {
    const std::uint32_t sum = text_checksum(command_text);
    command_text += ';';
    command_text += std::to_string(sum);
  }
  command_text += ";\r\n";
}

long long round_half_even(long long numerator, long long denominator) {
  const long long quotient = numerator / denominator;
  const long long twice_remainder = 2 * (numerator % denominator);
  if (twice_remainder > denominator)
    return quotient + 1;
  if (twice_remainder == denominator)
    return quotient % 2 == 0 ? quotient : quotient + 1;
  return quotient;
}

bool LineAssembler::push(std::uint8_t byte) {
  previous_ = current_;
  current_ = byte;
  if (byte != kCR && byte != kLF && line_.size() < kMaxLineLength) {
    line_ += static_cast<char>(byte);
  }
  // previous_ survives clear_line, so only reset() forgets a CR seen just before.
  return previous_ == kCR && current_ == kLF;
}

void LineAssembler::reset() {
  line_.clear();
  previous_ = -1;
  current_ = -1;
}

}  // namespace tablo::link
