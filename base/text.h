#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tablo::base {

// How much of a text from outside a message quotes.
inline constexpr std::size_t kPrintableLimit = 40;

// Whether blanks may stand before a number, as they may in the columns of the schedule file and
// in the controller's times.
enum class LeadingBlanks { refused, skipped };

// The whole text as an integer in `radix`: digits only, a leading '-' for signed types, nothing
// before (but blanks when skipped) or after. Nothing when the text is not such a number or the
// number does not fit.
template <std::integral Integer>
std::optional<Integer> to_integer(std::string_view text,
                                  LeadingBlanks blanks = LeadingBlanks::refused, int radix = 10) {
  if (blanks == LeadingBlanks::skipped) {
    while (!text.empty() && text.front() == ' ')
      text.remove_prefix(1);
  }
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// The lines of a text, CR LF or LF ended; the last line may lack its end. They view `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// A text from outside (a file, the line, the command line) made safe to put into a message: bytes
// outside printable ASCII, the backslash and the double quote are written as \xNN, so that no
// escape sequence reaches a terminal, and a text longer than `limit` characters is cut with "...".
std::string printable(std::string_view text, std::size_t limit = kPrintableLimit);

// A message of our own that may carry other texts, made safe for a terminal or a journal: control
// characters (C0, DEL, C1) and bytes that are not UTF-8 are written as \xNN; letters of any
// script, Georgian included, stay as they are. Nothing is cut.
std::string terminal_safe(std::string_view text);

}  // namespace tablo::base
