#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "link/value_slots.h"

namespace tablo::link {

inline constexpr int kFirstControllerField = 14;
inline constexpr int kControllerFieldCount = kReadFieldCount - kFirstControllerField + 1;  // 19
inline constexpr int kMinutesPerDay = 24 * 60;

// The checksum part of a reply: the sum of the bytes before the first ";" must follow it, closed
// by a second ";".
bool reply_checksum_valid(std::string_view reply);

// Splits a "READ=" reply into entries 1 to 32 of `fields`. False is a data error: no fields, a
// field of a character other than a digit, "-" or "." (an empty field counts as one; it is still
// stored), a field longer than six characters (not stored; nothing after it is), or fewer than 31
// fields. Fields stop at the checksum part, so a 31-field reply keeps entry 32 as it was.
bool parse_read_fields(std::string_view reply, ValueFieldArray& fields);

// The controller fields 14 to 32 as numbers, in their order on the wire.
struct ControllerFields {
  int brightness_mode = 0;
  int back_light_mode = 0;
  int flash = 0;
  int morning_minutes = 0;
  int evening_minutes = 0;
  int morning_correction = 0;  // signed, decoded
  int evening_correction = 0;
  int morning_brightness = 0;
  int evening_brightness = 0;
  int off_minutes = 0;
  int on_minutes = 0;
  int off_correction = 0;
  int on_correction = 0;
  int timer_used = 0;
  int temperature_used = 0;
  int time_temp_section = 0;
  int enable_events = 0;
  int inverse = 0;
  // Nothing when a 31-field reply left no earlier value to keep.
  std::optional<int> modem_used;
};

// Converts entries 14 to 32; nothing when one is not an integer, a time is not a minute of the
// day, or a correction is not a byte.
std::optional<ControllerFields> convert_controller_fields(const ValueFieldArray& fields);

// Minutes after midnight as "hh:mm:ss".
std::string minutes_to_time_text(int minutes);

// A correction byte as the controller sends it: 129 to 255 stand for -127 to -1.
int decode_correction(int byte);
// A correction as it goes out: a negative one plus 256.
int encode_correction(int correction);

// "hh:mm:ss" as minutes after midnight (the seconds are dropped); nothing for any other text.
std::optional<int> time_text_to_minutes(std::string_view text);

}  // namespace tablo::link
