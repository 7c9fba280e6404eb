#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tablo::link {

inline constexpr int kSlotCount = 10;
inline constexpr int kReadFieldCount = 32;
inline constexpr int kMaxDigits = 5;

// Texts 1 to 32: the ten value slots, then the other fields of the last read-back. Indexed from 1
// as the fields are numbered on the wire; entry 0 is unused.
using ValueFieldArray = std::array<std::string, kReadFieldCount + 1>;

// Normalises a slot text in place to a valid value of `digits` digits: only "0"-"9" and at most
// one "." that is neither first nor last (a last "." may stand until a digit follows it), cut or
// padded with "0" to `digits` characters, one more with an inner ".". A "." typed while the text
// already had one moves the point: the old one goes, the new one stays (that needs the text
// before the change). The caret moves one place left for every character the cleaning deletes.
void format_value(std::string& work, int& caret, std::string_view previous, char last_key,
                  int digits);

// The same for a text with no typing behind it (a line of the data file).
std::string format_value(std::string_view text, int digits);

}  // namespace tablo::link
