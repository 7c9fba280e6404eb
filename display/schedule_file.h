#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "controls/controls.h"

namespace tablo::display {

// Today's two times of the schedule, each already shifted by its correction.
struct ScheduleTimes {
  controls::TimeOfDay first;
  controls::TimeOfDay second;
};

struct ScheduleReading {
  // Nothing when no line is today's.
  std::optional<ScheduleTimes> today;
  // What is wrong with the file, as the operator is told; empty when it reads.
  std::string error;
};

// The schedule file's text: a first line that is never read, then a line a day with the date
// "mm.dd" in columns 1-5, the first time's hours and minutes in columns 7-8 and 10-11, the
// second's in 16-17 and 19-20. Lines are read in order up to the first one of `today`, and every
// line read must hold two times of the day. A time shifted past midnight wraps into the day.
ScheduleReading read_schedule(std::string_view text, std::string_view today, int first_correction,
                              int second_correction);

}  // namespace tablo::display
