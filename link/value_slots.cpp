/*
 * Normalises slot texts to the board's fixed width: a typed second point is settled first, one
 * pass then drops stray characters and decides whether a point counts, and the text is cut or
 * zero-padded last, with the caret clamped into the result.
 */
#include "link/value_slots.h"

#include <algorithm>

namespace tablo::link {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

void format_value(std::string& work, int& caret, std::string_view previous, char last_key,
                  int digits) {
  caret = std::clamp(caret, 0, static_cast<int>(work.size()));
  const auto erase_at = [&](std::size_t position) {
    work.erase(position, 1);
    caret = std::max(caret - 1, 0);
  };

  if (last_key == '.') {
    const std::size_t first = work.find('.');
    const std::size_t last = work.rfind('.');
    // Example: "12.5" with a point typed after the 1 becomes "1.2.5"; position 1 held '2' before,
    // so the later point at 3 goes, leaving "1.25".
    if (first != std::string::npos && last != first) {
      const bool previous_had_point_there = first < previous.size() && previous[first] == '.';
      const std::size_t old_point = previous_had_point_there ? first : last;
      work.erase(old_point, 1);
      // The caret stays just after the point the operator typed.
      if (static_cast<int>(old_point) < caret)
        --caret;
    }
  }

  bool point_accepted = false;
  for (std::size_t i = 0; i < work.size();) {
    const char c = work[i];
    if (c == '.' && point_accepted) {
      erase_at(i);
    } else if (c != '.' && !is_digit(c)) {
      erase_at(i);
    } else if (c == '.' && i == 0) {
      erase_at(i);
    } else {
      if (c == '.' && i + 1 < work.size())
        point_accepted = true;
      ++i;
    }
  }

  const int slot_digits = std::clamp(digits, 1, kMaxDigits);
  // A point behind more digits than the slot holds is cut off with them: it widens nothing.
  if (point_accepted && work.find('.') > static_cast<std::size_t>(slot_digits))
    point_accepted = false;
  // Example: 3 digits and "1.5" give width 4, padded to "1.50"; "1234.5" has its point past
  // position 3, so the width stays 3 and the text is cut to "123".
  const std::size_t width = static_cast<std::size_t>(slot_digits + (point_accepted ? 1 : 0));
  if (work.size() > width) {
    work.resize(width);
  } else {
    work.append(width - work.size(), '0');
  }
  caret = std::min(caret, static_cast<int>(work.size()));
}

std::string format_value(std::string_view text, int digits) {
  std::string work(text);
  int caret = 0;
  format_value(work, caret, {}, '\0', digits);
  return work;
}

}  // namespace tablo::link
