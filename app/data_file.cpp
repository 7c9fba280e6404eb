// The data file: the ten slot texts, one CR LF line each.

#include <filesystem>
#include <string_view>

#include "app/atomic_file.h"
#include "app/main_window.h"
#include "app/program.h"

namespace tablo::app {

namespace {

// The lines of a text, CR LF or LF ended; the last line may lack its end.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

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
  const std::vector<std::string> lines = split_lines(read_whole_file(file).value_or(""));

  Current_Data.clear();
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    std::string line = static_cast<std::size_t>(slot) <= lines.size() ? lines[slot - 1] : "";
    if (line.empty())
      line = "     ";
    const std::string value = link::Format_Value(line, Digits());
    Current_Data += value;
    Value_Fields[slot] = value;
  }
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    row_edits[slot - 1]->set_text(Value_Fields[slot]);

  if (Link_Settings.send_if_changed && !Settings_Loading && !program_.Form8.visible() &&
      !program_.Form9.visible() && Current_Data != Previous_Data) {
    Send_Data();
  }
  Previous_Data = Current_Data;
  StatusBar1.set_panel_text(0, "Loaded");
}

void TForm1::Save1Click() {
  std::string contents;
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    contents += Value_Fields[slot] + "\r\n";
  const std::string failure = "Unable to write to " + data_file().string();
  try {
    replace_file_atomically(data_file(), contents, failure);
  } catch (const FileError&) {
    // One more try, as a virus scanner or a backup may hold the file for a moment.
    replace_file_atomically(data_file(), contents, failure);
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
