// The section "Controller" of the configuration file.

#include "app/main_window.h"
#include "app/program.h"
#include "base/ini_file.h"
#include "base/scope_exit.h"

namespace tablo::app {

namespace {
constexpr const char* kController = "Controller";
}  // namespace

void MainWindow::save_controller_settings() {
  if (settings_loading)
    return;
  settings::SettingsDialog& dialog = program_.settings_dialog;
  display::AutoControlsDialog& automatic = program_.auto_controls;

  // The section is not erased: keys it holds that are not written here survive.
  base::IniFile ini(settings_file());
  ini.write_string(kController, "Morning_Time", morning_time);
  ini.write_string(kController, "Evening_Time", evening_time);
  ini.write_string(kController, "OFF_Time", off_time);
  ini.write_string(kController, "ON_Time", on_time);
  ini.write_integer(kController, "Enable_Events", dialog.events_from_tablo.item_index());
  ini.write_integer(kController, "Timer_Used", dialog.timer_used.item_index());
  ini.write_integer(kController, "Temperature_Used", dialog.temperature_used.item_index());
  ini.write_integer(kController, "Back_light_Mode", back_light.item_index());
  ini.write_integer(kController, "Brightness_Mode", brightness.item_index());
  ini.write_integer(kController, "Morning_Time_Correction", automatic.morning_correction.value());
  ini.write_integer(kController, "Evening_Time_Correction", automatic.evening_correction.value());
  ini.write_integer(kController, "OFF_Time_Correction", automatic.off_correction.value());
  ini.write_integer(kController, "ON_Time_Correction", automatic.on_correction.value());
  ini.write_integer(kController, "Morning_Brightness", automatic.day_brightness.item_index());
  ini.write_integer(kController, "Evening_Brightness", automatic.night_brightness.item_index());
  ini.write_integer(kController, "Shedule_Backlight", automatic.back_light_mode.item_index());
  ini.write_integer(kController, "Shedule_Brightness", automatic.brightness_mode.item_index());
  ini.write_integer(kController, "Inverse", dialog.inverse_signals.item_index());
  ini.write_integer(kController, "Flash", dialog.flash_mode.item_index());
  ini.write_integer(kController, "Time_Temp_Dispalay",
                    dialog.time_temperature_section.item_index());
  ini.write_integer(kController, "Modem_Used", dialog.controlled_by.item_index());
  ini.update_file();
}

void MainWindow::load_controller_settings() {
  settings_loading = true;
  const base::ScopeExit loaded([this] { settings_loading = false; });
  settings::SettingsDialog& dialog = program_.settings_dialog;
  display::AutoControlsDialog& automatic = program_.auto_controls;

  const base::IniFile ini(settings_file());
  back_light.set_item_index(-1);
  automatic.brightness_mode.set_item_index(-1);
  dialog.flash_mode.set_item_index(-1);
  brightness.set_item_index(-1);
  automatic.back_light_mode.set_item_index(-1);
  dialog.inverse_signals.set_item_index(-1);
  dialog.events_from_tablo.set_item_index(-1);
  dialog.timer_used.set_item_index(0);
  dialog.temperature_used.set_item_index(-1);
  dialog.time_temperature_section.set_item_index(-1);
  dialog.controlled_by.set_item_index(-1);

  morning_time = ini.read_string(kController, "Morning_Time", "00:00:00");
  evening_time = ini.read_string(kController, "Evening_Time", "00:01:00");
  off_time = ini.read_string(kController, "OFF_Time", "00:00:00");
  on_time = ini.read_string(kController, "ON_Time", "00:01:00");
  automatic.morning_correction.set_value(
      ini.read_integer(kController, "Morning_Time_Correction", 0));
  automatic.evening_correction.set_value(
      ini.read_integer(kController, "Evening_Time_Correction", 0));
  automatic.off_correction.set_value(ini.read_integer(kController, "OFF_Time_Correction", 0));
  automatic.on_correction.set_value(ini.read_integer(kController, "ON_Time_Correction", 0));
  automatic.day_brightness.set_item_index(ini.read_integer(kController, "Morning_Brightness", 0));
  automatic.night_brightness.set_item_index(ini.read_integer(kController, "Evening_Brightness", 0));

  automatic.back_light_mode_clicked();
  automatic.brightness_mode_clicked();
  dialog.timer_used.set_enabled(true);
  dialog.timer_used_clicked();
}

ExchangeResult MainWindow::send_controller_command(std::string frame) {
  ExchangeResult result{.kind = ExchangeKind::SendSettings};
  program_.settings_dialog.discover_tablo();
  if (!transport_present) {
    result.outcome = ExchangeOutcome::NoTablo;
    show_exchange_result(result);
    return result;
  }
  result.step = ExchangeStep::SendSettings;
  result.port = link_settings.port_name;
  switch (run_command(std::move(frame)).outcome) {
    case link::ReplyOutcome::Acknowledged:
      result.outcome = ExchangeOutcome::SettingsTaken;
      break;
    case link::ReplyOutcome::DataError:
      result.outcome = ExchangeOutcome::DataError;
      break;
    case link::ReplyOutcome::TimedOut:
      result.outcome = ExchangeOutcome::ConnectionError;
      break;
    case link::ReplyOutcome::DataReply:
    case link::ReplyOutcome::Identified:
      result.outcome = ExchangeOutcome::WrongReply;
      break;
    case link::ReplyOutcome::NotSent:
      result.outcome = ExchangeOutcome::NotSent;
      break;
  }
  show_exchange_result(result);
  if (result.outcome == ExchangeOutcome::SettingsTaken) {
    progress_bar.set_position(link::CommandLink::kProgressMaximum);
    save_settings();
  }
  return result;
}

}  // namespace tablo::app
