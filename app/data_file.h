#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "link/value_slots.h"

namespace tablo::app {

// The data file as text: the ten slot lines, one CR LF line each.
struct DataFileLines {
  // Lines 1 to 10 as they stand, CR LF taken off; a line past the end of the file is empty.
  std::array<std::string, link::kSlotCount> lines;
  // The numbers (1 to 10) of the lines that are not a value.
  std::vector<int> damaged;
};

DataFileLines read_data_file_lines(std::string_view contents);

// A value line: digits with at most one point, blanks around them, or nothing at all.
bool is_value_line(std::string_view line);

}  // namespace tablo::app
