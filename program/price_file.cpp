/*
 * Reads the board's prices, from a price file named by the user or from the program's data file,
 * into a PriceSource of slot texts and error lines. Both paths read through
 * read_small_regular_file, which opens the file without blocking, checks on the open descriptor
 * that it is a regular file within kMaxPriceFileSize, and reads it whole. read_price_file parses
 * each line with link::read_price_number and collects a message naming the file and line for each
 * bad one, rather than stopping at the first. read_data_file_prices uses the data file's own line
 * reader and formats every slot for the digit count.
 */
#include "program/price_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/data_file.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "link/price_number.h"

namespace tablo::app {

namespace {

std::string in_quotes(std::string_view line) {
  std::string text = "\"";
  text += base::printable(line);
  text += '"';
  return text;
}

}  // namespace

std::optional<std::string> read_small_regular_file(const std::filesystem::path& file,
                                                   const std::string& shown_name,
                                                   std::string& error) {
  // Every refusal is prefixed with this name, such as "prices.txt: not a regular file".
  const std::string name = base::printable(shown_name, 200);
  const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
    error = name + ": " + why;
    return std::nullopt;
  };
  // Opened without waiting, so that a pipe or a device cannot hold the run; checked on the
  // descriptor, so that what is read is what was checked.
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0)
    return refuse(std::strerror(errno));
  const base::ScopeExit close_file([descriptor] { ::close(descriptor); });
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    return refuse(std::strerror(errno));
  if (S_ISDIR(status.st_mode))
    return refuse("a folder, not a price file");
  if (!S_ISREG(status.st_mode))
    return refuse("not a regular file");
  // The size from fstat turns away large files early. The loop below still bounds what is read,
  // because the file may grow after the check.
  if (static_cast<std::size_t>(status.st_size) > kMaxPriceFileSize)
    return refuse("larger than 64 KiB; a price file has ten short lines");

  std::string contents;
  char buffer[4096];
  // Reading stops once more than kMaxPriceFileSize bytes are held. A file of exactly that size
  // still reaches the read that returns 0 and is accepted. An interrupted read is retried.
  while (contents.size() <= kMaxPriceFileSize) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return refuse(std::strerror(errno));
    if (got == 0)
      return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  // It grew while it was read.
  return refuse("larger than 64 KiB; a price file has ten short lines");
}

PriceSource read_price_file(const std::filesystem::path& file, const std::string& shown_name,
                            int digits) {
  PriceSource source;
  std::string error;
  const std::optional<std::string> contents = read_small_regular_file(file, shown_name, error);
  if (!contents) {
    source.errors.push_back(error);
    return source;
  }
  const std::string name = base::printable(shown_name, 200);
  const std::vector<std::string_view> lines = base::split_lines(*contents);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = name + " line " + std::to_string(i + 1) + ": ";
    const link::PriceNumber price = link::read_price_number(lines[i], digits);
    // A line past the last slot of source.prices is an error only when it holds something.
    if (i >= source.prices.size()) {
      // Blank lines at the end, as an editor leaves them, are no eleventh price.
      if (price.kind != link::PriceNumber::Kind::Empty)
        source.errors.push_back(where + in_quotes(lines[i]) +
                                " is past the ten prices of the board");
      continue;
    }
    // An empty line leaves its slot as a fresh PriceSource has it. A number stores the board text
    // that read_price_number made for the given digit count.
    switch (price.kind) {
      case link::PriceNumber::Kind::Empty:
        break;
      case link::PriceNumber::Kind::Number:
        source.prices[i] = price.board_text;
        break;
      case link::PriceNumber::Kind::NotANumber:
        source.errors.push_back(where + in_quotes(lines[i]) +
                                " is not a number (digits with at most one point)");
        break;
      case link::PriceNumber::Kind::TooLong: {
        std::string message = where + in_quotes(lines[i]) + " needs " +
                              std::to_string(price.digits_needed) + " digits; the board shows " +
                              std::to_string(digits);
        // A price that needs 6 digits on a 4-digit board suggests --digits 6 when 6 is within
        // link::kMaxDigits; otherwise the message says no board is that wide.
        if (price.digits_needed <= link::kMaxDigits)
          message += " (use --digits " + std::to_string(price.digits_needed) + ")";
        else
          message += ", and no board more than " + std::to_string(link::kMaxDigits);
        source.errors.push_back(message);
        break;
      }
    }
  }
  return source;
}

PriceSource read_data_file_prices(const std::filesystem::path& file, int digits) {
  PriceSource source;
  std::error_code missing;
  if (!std::filesystem::exists(file, missing)) {
    source.errors.push_back("no data file " + base::printable(file.string(), 200));
    return source;
  }
  std::string error;
  const std::optional<std::string> contents =
      read_small_regular_file(file, file.filename().string(), error);
  if (!contents) {
    source.errors.push_back(error);
    return source;
  }
  const DataFileLines lines = read_data_file_lines(*contents);
  // Damaged line numbers count from 1, hence line - 1 as the index.
  for (const int line : lines.damaged) {
    source.errors.push_back(
        base::printable(file.filename().string(), 200) + " line " + std::to_string(line) + ": " +
        in_quotes(lines.lines[static_cast<std::size_t>(line - 1)]) + " is not a number");
  }
  // Every slot is filled even after damaged lines are reported; an empty line is formatted from a
  // string of spaces.
  for (std::size_t slot = 0; slot < source.prices.size(); ++slot) {
    const std::string& line = lines.lines[slot];
    source.prices[slot] = link::format_value(line.empty() ? "     " : line, digits);
  }
  return source;
}

}  // namespace tablo::app
