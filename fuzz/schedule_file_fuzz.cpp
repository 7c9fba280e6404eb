// The schedule file: today's two times, each shifted by its correction.
//
// Input: today's month and day (a byte each, taken modulo 12 and 31; bit 7 of the month keeps the
// corrections within the spin edits' range), the two corrections (four bytes each, little end
// first), then the file's text.

#include <array>
#include <string>

#include "display/schedule_file.h"
#include "fuzz/fuzz_check.h"

namespace tablo::fuzz {
namespace {

constexpr int kMinutesPerDay = 24 * 60;

bool is_time_of_day(const controls::TimeOfDay& time) {
  return time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 &&
         time.second == 0;
}

int minutes_of(const controls::TimeOfDay& time) {
  return time.hour * 60 + time.minute;
}

// The corrections of the spin edits, -127 to 128.
int spin_edit_range(std::int32_t correction) {
  return static_cast<int>(static_cast<std::uint32_t>(correction) % 256) - 127;
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  std::string_view input = fuzz::as_text(data, size);
  const std::uint8_t month = fuzz::take_byte(input);
  const std::uint8_t day = fuzz::take_byte(input);
  int first_correction = fuzz::take_int32(input);
  int second_correction = fuzz::take_int32(input);
  if ((month & 0x80) != 0) {
    first_correction = fuzz::spin_edit_range(first_correction);
    second_correction = fuzz::spin_edit_range(second_correction);
  }
  std::array<char, 8> today{};
  std::snprintf(today.data(), today.size(), "%02d.%02d", 1 + (month & 0x7f) % 12, 1 + day % 31);

  const display::ScheduleReading reading =
      display::read_schedule(input, today.data(), first_correction, second_correction);
  if (!reading.error.empty()) {
    FUZZ_CHECK(!reading.today);
    return 0;
  }
  if (!reading.today)
    return 0;
  FUZZ_CHECK(fuzz::is_time_of_day(reading.today->first));
  FUZZ_CHECK(fuzz::is_time_of_day(reading.today->second));

  // The corrections shift the times as written by their minutes, round the clock.
  const display::ScheduleReading as_written = display::read_schedule(input, today.data(), 0, 0);
  FUZZ_CHECK(as_written.error.empty() && as_written.today);
  const auto shifted_by = [](const controls::TimeOfDay& time, long long correction) {
    const long long minutes = fuzz::minutes_of(time) + correction;
    return static_cast<int>((minutes % fuzz::kMinutesPerDay + fuzz::kMinutesPerDay) %
                            fuzz::kMinutesPerDay);
  };
  FUZZ_CHECK(fuzz::minutes_of(reading.today->first) ==
             shifted_by(as_written.today->first, first_correction));
  FUZZ_CHECK(fuzz::minutes_of(reading.today->second) ==
             shifted_by(as_written.today->second, second_correction));
  return 0;
}
