/*
 * Splits text into lines and makes outside text safe to show: printable escapes all but plain
 * ASCII and stops at a limit, while terminal_safe keeps well-formed UTF-8 and escapes control
 * bytes and broken sequences. Both write an escaped byte as \x and two lowercase hex digits.
 */
#include "base/text.h"

namespace tablo::base {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Ends when the text is used up, so an empty text gives no lines and "a\r\nb\n" gives "a" and
  // "b", with no empty last line.
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escaped(std::string& shown, unsigned char byte) {
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 0xf];
}

// The length of the well-formed UTF-8 sequence at the start of `text` for a code point from
// U+00A0 up (no C1 control, no overlong form, no surrogate), or 0.
std::size_t printable_utf8_length(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80)
      return 0;
    code = (code << 6) | (byte(i) & 0x3fu);
  }
  // Indexed by length: C2 85 decodes to U+0085, a C1 control below U+00A0, and is refused; C3 A9
  // decodes to U+00E9 and is kept.
  const char32_t smallest[] = {0, 0, 0xa0, 0x800, 0x10000};
  if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
    return 0;
  return length;
}

}  // namespace

std::string terminal_safe(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    std::size_t taken = 1;
    if (byte >= 0x20 && byte < 0x7f) {
      shown += text.front();
    } else if (const std::size_t length = byte >= 0x80 ? printable_utf8_length(text) : 0) {
      shown.append(text.substr(0, length));
      taken = length;
    } else {
      append_escaped(shown, byte);
    }
    text.remove_prefix(taken);
  }
  return shown;
}

std::string printable(std::string_view text, std::size_t limit) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"';
    const std::size_t width = plain ? 1 : 4;
    // An escape takes four characters; with limit 40, forty plain characters fit and a forty-first
    // ends the text with "...", so a result can reach 43 characters.
    if (shown.size() + width > limit) {
      shown += "...";
      break;
    }
    if (plain) {
      shown += c;
    } else {
      append_escaped(shown, byte);
    }
  }
  return shown;
}

}  // namespace tablo::base
