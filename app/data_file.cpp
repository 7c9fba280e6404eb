// The data file: the ten slot texts, one CR LF line each.

#include "app/data_file.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "app/main_window.h"
#include "app/program.h"
#include "base/atomic_file.h"
#include "base/text.h"

namespace tablo::app {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool is_value_line(std::string_view line) {
  while (!line.empty() && line.front() == ' ')
    line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ')
    line.remove_suffix(1);
  if (line.empty())
    return true;
  bool digit_seen = false;
  bool point_seen = false;
  for (const char c : line) {
    if (is_digit(c)) {
      digit_seen = true;
    } else if (c == '.' && !point_seen) {
      point_seen = true;
    } else {
      return false;
    }
  }
  return digit_seen;
}

DataFileLines read_data_file_lines(std::string_view contents) {
  DataFileLines file;
  const std::vector<std::string_view> lines = base::split_lines(contents);
  for (std::size_t i = 0; i < file.lines.size() && i < lines.size(); ++i) {
    file.lines[i] = lines[i];
    if (!is_value_line(lines[i]))
      file.damaged.push_back(static_cast<int>(i) + 1);
  }
  return file;
}

void MainWindow::load_data_file() {
  const std::filesystem::path file = data_file();
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    // Showing the settings dialog creates the default file.
    services_.show_modal(program_.settings_dialog);
    return;
  }
  status_bar.set_panel_text(0, "Loading");
  // A file that vanished since the check reads as empty.
  const DataFileLines lines = read_data_file_lines(base::read_whole_file(file).value_or(""));
  // Another program may write the file: a line that is no value is shown, not sent.
  for (const int line : lines.damaged) {
    program_.settings_dialog.log_line("Damaged line " + std::to_string(line) + " in " +
                                      data_file_name);
  }

  current_data.clear();
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    std::string line = lines.lines[static_cast<std::size_t>(slot - 1)];
    if (line.empty())
      line = "     ";
    const std::string value = link::format_value(line, digit_count());
    current_data += value;
    value_fields[slot] = value;
  }
  // All ten edits first, then one save: a folder that cannot be written must neither stop the
  // load half-way nor report itself ten times, and a damaged file stays as it is.
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    set_slot_text(slot, value_fields[slot], false);
  for (const int line : lines.damaged)
    damaged_lines[line] = lines.lines[static_cast<std::size_t>(line - 1)];
  show_damage_marks();
  // In test mode the edits held a pattern; the file's values are now the ones to give back.
  if (test_mode)
    remember_test_values();
  if (lines.damaged.empty() && !program_.settings_dialog.auto_load()) {
    try {
      save_data_file();
    } catch (const std::exception& failure) {
      services_.standard_error(failure.what());
    }
  }

  if (lines.damaged.empty() && link_settings.send_if_changed && !settings_loading &&
      !program_.connection_error.visible() && !program_.sending_error.visible() &&
      current_data != previous_data) {
    write_prices();
  }
  previous_data = current_data;
  status_bar.set_panel_text(
      0, lines.damaged.empty()
             ? "Loaded"
             : "Damaged line " + std::to_string(lines.damaged.front()) + " in " + data_file_name);
}

void MainWindow::save_data_file() {
  // A test pattern is no price: the file keeps the values saved when the test dialog opened.
  if (test_mode) {
    status_bar.set_panel_text(0, "Test mode: " + data_file_name + " keeps the saved prices");
    return;
  }
  std::string contents;
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    // A damaged line stays in the file as it was, so that the next start still finds it damaged
    // instead of reading the zeros it shows as a price.
    contents += damaged_lines[slot].value_or(value_fields[slot]) + "\r\n";
  }
  try {
    base::replace_file_atomically(data_file(), contents);
  } catch (const base::FileError&) {
    // One more try, as a virus scanner or a backup may hold the file for a moment.
    base::replace_file_atomically(data_file(), contents);
  }
  status_bar.set_panel_text(0, "Saved");
}

void MainWindow::show_data_file() {
  std::error_code error;
  if (!std::filesystem::exists(data_file(), error)) {
    services_.show_modal(program_.settings_dialog);
    return;
  }
  services_.open_in_viewer(data_file());
}

}  // namespace tablo::app
