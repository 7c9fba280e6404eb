// The controller's settings: read from the windows and shown in them, kept in the section
// "Controller" of the configuration file, and sent.

#include "app/main_window.h"
#include "app/program.h"
#include "base/ini_file.h"
#include "base/scope_exit.h"
#include "link/controller_fields.h"

namespace tablo::app {

// Gathers one set of settings from the three windows in turn, each filling its own fields of the
// same object. The main window's share is its two selectors and its four times.
link::ControllerSettings MainWindow::controller_settings() const {
  link::ControllerSettings settings;
  fill_controller_settings(settings);
  program_.settings_dialog.fill_controller_settings(settings);
  program_.auto_controls.fill_controller_settings(settings);
  return settings;
}

void MainWindow::show_controller_settings(const link::ControllerSettings& settings) {
  // Fields are visited in the order fields_in_application_order gives. A field the set does not
  // hold is skipped, so every window's control for it keeps what it showed.
  for (const link::FieldRule* rule : link::fields_in_application_order()) {
    if (!settings.has(rule->field))
      continue;
    // A mode's selector comes first: its handler picks a side, which the auto-controls dialog
    // then sets.
    const link::FieldValue& value = settings[rule->field];
    // Each of the three windows is offered every field; the main window's switch ignores any field
    // it does not show.
    show_controller_field(*rule, value);
    program_.settings_dialog.show_controller_field(*rule, value);
    program_.auto_controls.show_controller_field(*rule, value);
  }
}

void MainWindow::fill_controller_settings(link::ControllerSettings& settings) const {
  using F = link::ControllerField;
  // The selectors' item indices go out as numbers, so a selector with nothing chosen gives -1.
  settings[F::BrightnessMode].number = brightness.item_index();
  settings[F::BackLightMode].number = back_light.item_index();
  settings[F::MorningTime].time = morning_time;
  settings[F::EveningTime].time = evening_time;
  settings[F::OffTime].time = off_time;
  settings[F::OnTime].time = on_time;
}

void MainWindow::show_controller_field(const link::FieldRule& rule, const link::FieldValue& value) {
  using F = link::ControllerField;
  switch (rule.field) {
    case F::BrightnessMode:
      // The handler is called right after the index is set. While a load runs it returns at once,
      // because settings_loading is set, and load_controller_settings settles the sides after both
      // of its passes.
      brightness.set_item_index(value.number);
      brightness_chosen();
      break;
    case F::BackLightMode:
      back_light.set_item_index(value.number);
      back_light_chosen();
      break;
    case F::MorningTime:
      morning_time = value.time;
      break;
    case F::EveningTime:
      evening_time = value.time;
      break;
    case F::OffTime:
      off_time = value.time;
      break;
    case F::OnTime:
      on_time = value.time;
      break;
    default:
      break;
  }
}

void MainWindow::save_controller_settings() {
  // While load_controller_settings is showing values, saving is skipped, so the section is not
  // rewritten from windows that hold only part of what was read.
  if (settings_loading)
    return;
  base::IniFile ini(settings_file());
  link::save_controller_config(ini, controller_settings());
  ini.update_file();
}

void MainWindow::load_controller_settings() {
  settings_loading = true;
  // Cleared on every way out, a throwing load included, so saves and the selector handlers are not
  // left switched off for the rest of the run.
  const base::ScopeExit loaded([this] { settings_loading = false; });

  const link::ControllerSettings settings =
      link::load_controller_config(base::IniFile(settings_file()));
  // What the configuration does not keep is cleared first: the handler that the clearing fires
  // sees the kept values from before the load.
  show_controller_settings(settings.only([](const link::FieldRule& rule) { return !rule.kept(); }));
  show_controller_settings(settings.only(&link::FieldRule::kept));
  // With both passes done, the auto-controls dialog settles its sides and the settings dialog its
  // timer choice from the complete set.
  program_.auto_controls.refresh_sides();
  program_.settings_dialog.offer_timer_choice();
}

ExchangeResult MainWindow::send_controller_command(std::string frame) {
  ExchangeResult result{.kind = ExchangeKind::SendSettings};
  // Discovery runs first; the frame goes out only if it leaves transport_present set.
  program_.settings_dialog.discover_tablo();
  if (!transport_present) {
    // With no tablo the step stays Discovery and the port stays empty.
    result.outcome = ExchangeOutcome::NoTablo;
    show_exchange_result(result);
    return result;
  }
  result.step = ExchangeStep::SendSettings;
  result.port = link_settings.port_name;
  // Each reply outcome maps to one exchange outcome; the result starts as NotSent, and that value
  // stands for any case not listed.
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
      // A data reply or an identification answers another command, so the settings count as not
      // taken.
      result.outcome = ExchangeOutcome::WrongReply;
      break;
    case link::ReplyOutcome::NotSent:
      result.outcome = ExchangeOutcome::NotSent;
      break;
  }
  show_exchange_result(result);
  // Only an acknowledged frame fills the progress bar and saves the settings; every other outcome
  // leaves both as they were.
  if (result.outcome == ExchangeOutcome::SettingsTaken) {
    progress_bar.set_position(link::CommandLink::kProgressMaximum);
    save_settings();
  }
  return result;
}

}  // namespace tablo::app
