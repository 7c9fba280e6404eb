#pragma once

// What data_file_writer saves: the ten values of save number `round` of writer run `run`. Slot 1
// names the run and slot 2 the round, so a file tells which save it came from; the other slots
// change length from round to round, so that a cut-off or mixed save cannot pass for a whole one.

#include <cstdint>
#include <string>

namespace tablo::testing {

inline constexpr int kWrittenSlots = 10;
inline constexpr std::uint32_t kNumberedLimit = 100000;  // five digits

inline std::string five_digits(std::uint32_t number) {
  std::string text = std::to_string(number % kNumberedLimit);
  return std::string(5 - text.size(), '0') + text;
}

inline std::string written_value(std::uint32_t run, std::uint32_t round, int slot) {
  if (slot == 1)
    return five_digits(run);
  if (slot == 2)
    return five_digits(round);
  const auto mix = round + static_cast<std::uint32_t>(slot);
  std::string value =
      five_digits(round * 7919 + static_cast<std::uint32_t>(slot) * 104729).substr(0, 1 + mix % 5);
  if (value.size() > 1 && mix % 2 == 0)
    value.insert(1, 1, '.');
  return value;
}

inline std::string written_file(std::uint32_t run, std::uint32_t round) {
  std::string contents;
  for (int slot = 1; slot <= kWrittenSlots; ++slot)
    contents += written_value(run, round, slot) + "\r\n";
  return contents;
}

}  // namespace tablo::testing
