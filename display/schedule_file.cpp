#include "display/schedule_file.h"

#include <cstdint>

#include "base/text.h"

namespace tablo::display {

namespace {

constexpr std::int64_t kMinutesPerDay = 24 * 60;

std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  return first - 1 < line.size() ? line.substr(first - 1, count) : std::string_view();
}

// The time in the columns plus the correction; the error is set when the columns hold no time.
std::optional<controls::TimeOfDay> shifted(std::string_view hours_text,
                                           std::string_view minutes_text, int correction,
                                           std::string& error) {
  const auto hours = base::to_integer<int>(hours_text, base::LeadingBlanks::skipped);
  const auto minutes = base::to_integer<int>(minutes_text, base::LeadingBlanks::skipped);
  // The messages are appended in order: GCC 12 sees a false overlap (-Wrestrict) in "'" + string.
  std::string message = "'";
  if (!hours || !minutes) {
    message.append(hours ? minutes_text : hours_text).append("' is not a valid integer value");
    error = std::move(message);
    return std::nullopt;
  }
  if (*hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59) {
    message.append(hours_text).append(":").append(minutes_text).append("' is not a valid time");
    error = std::move(message);
    return std::nullopt;
  }
  // Wide enough for any correction; the spin edits keep it within a day.
  const std::int64_t total = *hours * 60 + *minutes + static_cast<std::int64_t>(correction);
  const auto of_day = static_cast<int>((total % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay);
  return controls::TimeOfDay{of_day / 60, of_day % 60, 0};
}

}  // namespace

ScheduleReading read_schedule(std::string_view text, std::string_view today, int first_correction,
                              int second_correction) {
  ScheduleReading reading;
  const std::vector<std::string_view> lines = base::split_lines(text);
  // The first line is the file's heading.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const auto first =
        shifted(columns(line, 7, 2), columns(line, 10, 2), first_correction, reading.error);
    if (!first)
      return reading;
    const auto second =
        shifted(columns(line, 16, 2), columns(line, 19, 2), second_correction, reading.error);
    if (!second)
      return reading;
    if (columns(line, 1, 5) == today) {
      reading.today = ScheduleTimes{*first, *second};
      return reading;
    }
  }
  return reading;
}

}  // namespace tablo::display
