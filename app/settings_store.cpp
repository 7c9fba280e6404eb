// The sections "Settings" and "Tablo" of the configuration file.

#include <array>

#include "app/main_window.h"
#include "app/program.h"
#include "base/ini_file.h"
#include "base/scope_exit.h"

namespace tablo::app {

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kTablo = "Tablo";

// The keys of the ten slot check boxes, in the order CheckBox1 .. CheckBox5, CheckBox1a .. 5a.
constexpr std::array<const char*, 10> kSlotKeys = {
    "1st_Currency",   "2st_Currency",   "3st_Currency",   "4st_Currency",   "5st_Currency",
    "1a_st_Currency", "2a_st_Currency", "3a_st_Currency", "4a_st_Currency", "5a_st_Currency"};
constexpr std::array<bool, 10> kSlotDefaults = {true, true, true, true, false,
                                                true, true, true, true, false};

std::string indexed(const char* stem, int index) {
  return stem + std::to_string(index);
}

}  // namespace

// The check boxes in the order of their keys.
static std::array<controls::CheckBox*, 10> slot_check_boxes(TForm1& form) {
  return {&form.CheckBox1,  &form.CheckBox2,  &form.CheckBox3,  &form.CheckBox4,  &form.CheckBox5,
          &form.CheckBox1a, &form.CheckBox2a, &form.CheckBox3a, &form.CheckBox4a, &form.CheckBox5a};
}

void TForm1::Load_Settings() {
  Settings_Loading = true;
  // A load that fails part-way must not leave every later save switched off.
  const base::ScopeExit loaded([this] { Settings_Loading = false; });
  settings::TForm2& dialog = program_.Form2;
  display::TForm12& tablo = program_.Form12;

  const base::IniFile ini(settings_file());
  set_left(20);
  set_top(20);
  Link_Settings.baud = "9600";
  Link_Settings.parity = "None";
  Link_Settings.port_name = ini.read_string(kSettings, "Port_Number", "COM1");
  dialog.Auto_Load_Chb.set_checked(false);
  Link_Settings.send_if_changed = ini.read_bool(kSettings, "Send_If_Changed", false);
  Link_Settings.auto_load_interval_ms = ini.read_integer(kSettings, "Auto_Load_Intvl", 5000);
  Link_Settings.attempts = ini.read_integer(kSettings, "Attempts", 1);
  Link_Settings.timeout_ms = ini.read_integer(kSettings, "Timeout_for_command", 1000);
  dialog.CheckBox3.set_checked(true);
  dialog.SpinEdit10.set_value(ini.read_integer(kTablo, "Products", 10));
  tablo.SpinEdit1.set_value(ini.read_integer(kTablo, "Valutas", 5));
  dialog.CheckBox9.set_checked(true);
  dialog.CheckBox9Click();
  dialog.TntCheckBox3.set_checked(true);
  dialog.TntCheckBox3Click();
  const auto boxes = slot_check_boxes(*this);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    boxes[i]->set_checked(ini.read_bool(kTablo, kSlotKeys[i], kSlotDefaults[i]));
  dialog.CheckBox5.set_checked(false);
  for (int k = 1; k <= 10; ++k)
    tablo.name_edits[k - 1]->set_text(ini.read_string(
        kTablo, indexed("Name_", k), display::TForm12::kDefaultProductNames[k - 1]));
  for (int k = 1; k <= 5; ++k) {
    tablo.currency_boxes[k - 1]->set_text(
        ini.read_string(kTablo, indexed("VAL_", k), display::TForm12::kDefaultCurrencies[k - 1]));
  }
  for (int k = 1; k <= 10; ++k)
    row_labels[k - 1]->set_caption(tablo.name_edits[k - 1]->text());
  dialog.CheckBox5Click();
  tablo.RadioGroup2.set_item_index(display::TForm12::kPriceTablo);
  dialog.SpinEdit3.set_value(3);

  for (int row = 1; row <= 5; ++row) {
    Apply_Row_Check(row);
    Apply_Slot_Check(row);
  }
  tablo.RadioGroup2Click();
  Load1Click();
  dialog.RadioGroup4Click();
}

void TForm1::Save_Settings() {
  if (Settings_Loading || Starting_Up)
    return;
  settings::TForm2& dialog = program_.Form2;
  display::TForm12& tablo = program_.Form12;

  base::IniFile ini(settings_file());
  ini.erase_section(kSettings);
  ini.erase_section(kTablo);
  ini.write_string(kSettings, "Port_Number", Link_Settings.port_name);
  ini.write_bool(kSettings, "Auto_Load", dialog.Auto_Load_Chb.checked());
  ini.write_integer(kSettings, "Auto_Load_Intvl", Link_Settings.auto_load_interval_ms);
  ini.write_bool(kSettings, "Send_If_Changed", Link_Settings.send_if_changed);
  ini.write_integer(kSettings, "Attempts", Link_Settings.attempts);
  ini.write_integer(kSettings, "Timeout_for_command", Link_Settings.timeout_ms);
  ini.write_bool(kSettings, "Manage_Checksumms", dialog.CheckBox3.checked());
  ini.write_integer(kTablo, "Products", dialog.SpinEdit10.value());
  ini.write_integer(kTablo, "Valutas", tablo.SpinEdit1.value());
  ini.write_bool(kTablo, "Show_B_L", dialog.CheckBox9.checked());
  ini.write_bool(kTablo, "Show_Brig", dialog.TntCheckBox3.checked());
  const auto boxes = slot_check_boxes(*this);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    ini.write_bool(kTablo, kSlotKeys[i], boxes[i]->checked());
  ini.write_bool(kTablo, "Replys", dialog.CheckBox5.checked());
  for (int k = 1; k <= 10; ++k)
    ini.write_string(kTablo, indexed("Name_", k), tablo.name_edits[k - 1]->text());
  for (int k = 1; k <= 5; ++k)
    ini.write_string(kTablo, indexed("VAL_", k), tablo.currency_boxes[k - 1]->text());
  ini.write_integer(kTablo, "Board_type", tablo.RadioGroup2.item_index());
  ini.write_integer(kTablo, "Digits", dialog.SpinEdit3.value());
  ini.update_file();
}

}  // namespace tablo::app
