// The sections "Settings" and "Tablo" of the configuration file.

#include <array>

#include "app/main_window.h"
#include "app/program.h"
#include "base/ini_file.h"
#include "base/scope_exit.h"

namespace tablo::app {

namespace {

// These are the only two sections save_settings erases and rewrites; every other section of the
// file survives a save.
constexpr const char* kSettings = "Settings";
constexpr const char* kTablo = "Tablo";

// The keys of the ten slot check boxes: the odd slots' boxes first, then the even slots'.
constexpr std::array<const char*, 10> kSlotKeys = {
    "1st_Currency",   "2st_Currency",   "3st_Currency",   "4st_Currency",   "5st_Currency",
    "1a_st_Currency", "2a_st_Currency", "3a_st_Currency", "4a_st_Currency", "5a_st_Currency"};
// Read defaults, one per key in kSlotKeys order: the fifth box of each group, for slots 9 and 10,
// starts unchecked.
constexpr std::array<bool, 10> kSlotDefaults = {true, true, true, true, false,
                                                true, true, true, true, false};

// Builds 1-based keys from a stem, e.g. ("Name_", 3) gives "Name_3".
std::string indexed(const char* stem, int index) {
  return stem + std::to_string(index);
}

}  // namespace

// The check boxes in the order of their keys.
static std::array<controls::CheckBox*, 10> slot_check_boxes(MainWindow& form) {
  // Entry i pairs with kSlotKeys[i]: rows 0, 2, 4, 6, 8 (slots 1, 3, 5, 7, 9), then rows 1, 3, 5,
  // 7, 9 (slots 2 to 10).
  return {&form.price_rows[0].check, &form.price_rows[2].check, &form.price_rows[4].check,
          &form.price_rows[6].check, &form.price_rows[8].check, &form.price_rows[1].check,
          &form.price_rows[3].check, &form.price_rows[5].check, &form.price_rows[7].check,
          &form.price_rows[9].check};
}

// Reads both sections into the link settings, the two dialogs and the check boxes, then applies
// them. Baud, parity, auto-load, checksums, one-way, both light controls and the digit count are
// set to fixed values here rather than read from the file.
void MainWindow::load_settings() {
  // While this is set, save_settings returns at once, so nothing called during the load can
  // rewrite the file from a half-loaded state.
  settings_loading = true;
  // A load that fails part-way must not leave every later save switched off.
  const base::ScopeExit loaded([this] { settings_loading = false; });
  settings::SettingsDialog& dialog = program_.settings_dialog;
  display::TabloTypeDialog& tablo = program_.tablo_type;

  // A missing file gives an empty IniFile, so every read below takes its default. A file that
  // exists but cannot be read throws FileError.
  const base::IniFile ini(settings_file());
  set_left(20);
  set_top(20);
  link_settings.baud = "9600";
  link_settings.parity = "None";
  link_settings.port_name = ini.read_string(kSettings, "Port_Number", "COM1");
  dialog.set_auto_load(false);
  link_settings.send_if_changed = ini.read_bool(kSettings, "Send_If_Changed", false);
  // Integer keys accept decimal or 0x hexadecimal text. Text that does not parse gives the
  // default, e.g. "Attempts=abc" reads as 1.
  link_settings.auto_load_interval_ms = ini.read_integer(kSettings, "Auto_Load_Intvl", 5000);
  link_settings.attempts = ini.read_integer(kSettings, "Attempts", 1);
  link_settings.timeout_ms = ini.read_integer(kSettings, "Timeout_for_command", 1000);
  dialog.set_checksums(true);
  dialog.set_products(ini.read_integer(kTablo, "Products", 10));
  tablo.set_currencies(ini.read_integer(kTablo, "Valutas", 5));
  dialog.show_back_light_control(true);
  dialog.show_brightness_control(true);
  // Box i reads kSlotKeys[i]. A missing key takes kSlotDefaults[i], and any integer other than 0
  // checks the box.
  const auto boxes = slot_check_boxes(*this);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    boxes[i]->set_checked(ini.read_bool(kTablo, kSlotKeys[i], kSlotDefaults[i]));
  dialog.set_one_way(false);
  // Name_1 to Name_10 and VAL_1 to VAL_5, each falling back to the dialog's built-in default for
  // the same index.
  for (int k = 1; k <= 10; ++k)
    tablo.set_product_name(k,
                           ini.read_string(kTablo, indexed("Name_", k),
                                           display::TabloTypeDialog::kDefaultProductNames[k - 1]));
  for (int k = 1; k <= 5; ++k) {
    tablo.set_currency(k, ini.read_string(kTablo, indexed("VAL_", k),
                                          display::TabloTypeDialog::kDefaultCurrencies[k - 1]));
  }
  show_product_names(tablo.product_names());
  dialog.one_way_clicked();
  tablo.choose_price_tablo();
  dialog.set_digits(3);

  // Rows 1 to 5 each apply an odd and an even slot's box, and this runs only after all ten boxes
  // hold their loaded state.
  for (int row = 1; row <= 5; ++row) {
    apply_odd_slot_check(row);
    apply_even_slot_check(row);
  }
  tablo.tablo_type_clicked();
  load_data_file();
  dialog.timer_used_clicked();
}

// Rebuilds the two sections from the current state and replaces the file. It does nothing during
// load_settings or start-up. Erasing first drops any key no longer written and puts the keys in
// the order below.
void MainWindow::save_settings() {
  if (settings_loading || starting_up)
    return;
  settings::SettingsDialog& dialog = program_.settings_dialog;
  display::TabloTypeDialog& tablo = program_.tablo_type;

  base::IniFile ini(settings_file());
  // Because write_string appends a missing section at the end, both sections move to the end of
  // the file on every save.
  ini.erase_section(kSettings);
  ini.erase_section(kTablo);
  ini.write_string(kSettings, "Port_Number", link_settings.port_name);
  ini.write_bool(kSettings, "Auto_Load", dialog.auto_load());
  ini.write_integer(kSettings, "Auto_Load_Intvl", link_settings.auto_load_interval_ms);
  ini.write_bool(kSettings, "Send_If_Changed", link_settings.send_if_changed);
  ini.write_integer(kSettings, "Attempts", link_settings.attempts);
  ini.write_integer(kSettings, "Timeout_for_command", link_settings.timeout_ms);
  ini.write_bool(kSettings, "Manage_Checksumms", dialog.checksums());
  ini.write_integer(kTablo, "Products", dialog.products());
  ini.write_integer(kTablo, "Valutas", tablo.currencies());
  ini.write_bool(kTablo, "Show_B_L", dialog.back_light_control_shown());
  ini.write_bool(kTablo, "Show_Brig", dialog.brightness_control_shown());
  const auto boxes = slot_check_boxes(*this);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    ini.write_bool(kTablo, kSlotKeys[i], boxes[i]->checked());
  ini.write_bool(kTablo, "Replys", dialog.one_way());
  for (int k = 1; k <= 10; ++k)
    ini.write_string(kTablo, indexed("Name_", k),
                     tablo.product_names()[static_cast<std::size_t>(k - 1)]);
  for (int k = 1; k <= 5; ++k)
    ini.write_string(kTablo, indexed("VAL_", k), tablo.currency(k));
  ini.write_integer(kTablo, "Board_type", tablo.type_index());
  ini.write_integer(kTablo, "Digits", dialog.digits());
  // A single atomic replace, which writes nothing when the text already equals the file's
  // contents.
  ini.update_file();
}

}  // namespace tablo::app
