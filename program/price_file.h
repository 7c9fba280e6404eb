#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/value_slots.h"

namespace tablo::app {

// A price file has ten short lines; anything much larger is no price file, and is not read.
inline constexpr std::size_t kMaxPriceFileSize = 64 * 1024;

// What a scripted upload puts into the ten slots: the board's text of each price, or nothing where
// the slot keeps what the tablo holds. `errors` has one line per reason the file cannot be sent.
struct PriceSource {
  std::array<std::optional<std::string>, link::kSlotCount> prices;
  std::vector<std::string> errors;
};

// A file written by another program: one decimal number per line, read as a number and shown with
// exactly `digits` digits; an empty line, or a line past the end, keeps the tablo's price. Every
// line the board cannot show exactly is reported. `shown_name` names the file in the messages.
PriceSource read_price_file(const std::filesystem::path& file, const std::string& shown_name,
                            int digits);

// The program's own data file, read as the window reads it: every slot gets the edit's text.
PriceSource read_data_file_prices(const std::filesystem::path& file, int digits);

// The contents of a regular file of at most kMaxPriceFileSize bytes, or nothing with `error` set.
// What is not a regular file (a device, a pipe, a folder) or is larger is refused before reading.
std::optional<std::string> read_small_regular_file(const std::filesystem::path& file,
                                                   const std::string& shown_name,
                                                   std::string& error);

}  // namespace tablo::app
