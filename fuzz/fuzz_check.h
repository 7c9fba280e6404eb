#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// A broken invariant is a finding like a crash: libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

namespace tablo::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Takes the first byte off the input; 0 once it is empty.
inline std::uint8_t take_byte(std::string_view& input) {
  if (input.empty())
    return 0;
  const auto byte = static_cast<std::uint8_t>(input.front());
  input.remove_prefix(1);
  return byte;
}

// Takes four bytes off the input as a signed number, little end first.
inline std::int32_t take_int32(std::string_view& input) {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8)
    value |= static_cast<std::uint32_t>(take_byte(input)) << shift;
  return static_cast<std::int32_t>(value);
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Only digits and at most one point: what a slot may hold.
inline bool is_slot_text(std::string_view text) {
  int points = 0;
  for (char c : text) {
    if (c == '.')
      ++points;
    else if (!is_digit(c))
      return false;
  }
  return points <= 1;
}

}  // namespace tablo::fuzz
