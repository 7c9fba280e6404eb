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

bool Is_Value_Line(std::string_view line) {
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

DataFileLines Read_Data_File_Lines(std::string_view contents) {
  DataFileLines file;
  const std::vector<std::string_view> lines = base::split_lines(contents);
  for (std::size_t i = 0; i < file.lines.size() && i < lines.size(); ++i) {
    file.lines[i] = lines[i];
    if (!Is_Value_Line(lines[i]))
      file.damaged.push_back(static_cast<int>(i) + 1);
  }
  return file;
}

void TForm1::Load1Click() {
  const std::filesystem::path file = data_file();
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    // Showing the settings dialog creates the default file.
    services_.show_modal(program_.Form2);
    return;
  }
  StatusBar1.set_panel_text(0, "Loading");
  // A file that vanished since the check reads as empty.
  const DataFileLines lines = Read_Data_File_Lines(base::read_whole_file(file).value_or(""));
  // Another program may write the file: a line that is no value is shown, not sent.
  for (const int line : lines.damaged) {
    program_.Form2.Memo3.add_line("Damaged line " + std::to_string(line) + " in " + Data_File_Name);
  }

  Current_Data.clear();
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    std::string line = lines.lines[static_cast<std::size_t>(slot - 1)];
    if (line.empty())
      line = "     ";
    const std::string value = link::Format_Value(line, Digits());
    Current_Data += value;
    Value_Fields[slot] = value;
  }
  // All ten edits first, then one save: a folder that cannot be written must neither stop the
  // load half-way nor report itself ten times, and a damaged file stays as it is.
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    Set_Slot_Text(slot, Value_Fields[slot], false);
  for (const int line : lines.damaged)
    Damaged_Lines[line] = lines.lines[static_cast<std::size_t>(line - 1)];
  show_damage_marks();
  // In test mode the edits held a pattern; the file's values are now the ones to give back.
  if (Test_Mode)
    remember_test_values();
  if (lines.damaged.empty() && !program_.Form2.Auto_Load_Chb.checked()) {
    try {
      Save1Click();
    } catch (const std::exception& failure) {
      services_.standard_error(failure.what());
    }
  }

  if (lines.damaged.empty() && Link_Settings.send_if_changed && !Settings_Loading &&
      !program_.Form8.visible() && !program_.Form9.visible() && Current_Data != Previous_Data) {
    Send_Data();
  }
  Previous_Data = Current_Data;
  StatusBar1.set_panel_text(
      0, lines.damaged.empty()
             ? "Loaded"
             : "Damaged line " + std::to_string(lines.damaged.front()) + " in " + Data_File_Name);
}

void TForm1::Save1Click() {
  // A test pattern is no price: the file keeps the values saved when the test dialog opened.
  if (Test_Mode) {
    StatusBar1.set_panel_text(0, "Test mode: " + Data_File_Name + " keeps the saved prices");
    return;
  }
  std::string contents;
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    // A damaged line stays in the file as it was, so that the next start still finds it damaged
    // instead of reading the zeros it shows as a price.
    contents += Damaged_Lines[slot].value_or(Value_Fields[slot]) + "\r\n";
  }
  try {
    base::replace_file_atomically(data_file(), contents);
  } catch (const base::FileError&) {
    // One more try, as a virus scanner or a backup may hold the file for a moment.
    base::replace_file_atomically(data_file(), contents);
  }
  StatusBar1.set_panel_text(0, "Saved");
}

void TForm1::Show1Click() {
  std::error_code error;
  if (!std::filesystem::exists(data_file(), error)) {
    services_.show_modal(program_.Form2);
    return;
  }
  services_.open_in_viewer(data_file());
}

}  // namespace tablo::app
