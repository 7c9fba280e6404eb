// The controller settings frame "SETS=": what the windows show of the controller's settings,
// after the sending rules of the table of fields.

#include <array>
#include <string>
#include <type_traits>

#include "app/program.h"
#include "base/scope_exit.h"
#include "link/controller_fields.h"
#include "settings/settings_dialog.h"

namespace tablo::settings {

namespace {

// The controller fields the dialog shows, each in its radio group.
template <class Dialog>
auto controller_choices(Dialog& dialog) {
  using Group = std::remove_reference_t<decltype((dialog.flash_mode))>;
  struct Choice {
    link::ControllerField field;
    Group& group;
  };
  using F = link::ControllerField;
  return std::array<Choice, 7>{{{F::Flash, dialog.flash_mode},
                                {F::TimerUsed, dialog.timer_used},
                                {F::TemperatureUsed, dialog.temperature_used},
                                {F::TimeTempSection, dialog.time_temperature_section},
                                {F::EnableEvents, dialog.events_from_tablo},
                                {F::Inverse, dialog.inverse_signals},
                                {F::ModemUsed, dialog.controlled_by}}};
}

}  // namespace

std::optional<app::ExchangeResult> SettingsDialog::send_controller_settings() {
  app::MainWindow& main = program_.main_window;
  if (main.settings_loading || main.reading_back || main.settings_sending)
    return std::nullopt;
  main.settings_sending = true;
  const base::ScopeExit sent([&main] { main.settings_sending = false; });

  const link::ControllerSettings shown = main.controller_settings();
  const link::SettingsFrame frame = link::settings_frame(shown);
  // The pickers always give "hh:mm:ss", but the configuration file can hold anything; a frame with
  // a wrong time would set the controller wrong, so none goes out.
  if (frame.bad_time) {
    services_.standard_error(std::string(link::field_rule(*frame.bad_time).config.name) + " '" +
                             shown[*frame.bad_time].time +
                             "' is not a valid time (hh:mm:ss); the controller settings were "
                             "not sent");
    return std::nullopt;
  }
  // The windows show what goes out.
  main.show_controller_settings(link::sending_choices(shown));

  app::ExchangeResult result = main.send_controller_command(frame.text);
  main.save_controller_settings();
  return result;
}

void SettingsDialog::fill_controller_settings(link::ControllerSettings& settings) const {
  for (const auto& [field, group] : controller_choices(*this))
    settings[field].number = group.item_index();
}

void SettingsDialog::show_controller_field(const link::FieldRule& rule,
                                           const link::FieldValue& value) {
  for (const auto& [field, group] : controller_choices(*this)) {
    if (field == rule.field)
      group.set_item_index(value.number);
  }
}

}  // namespace tablo::settings
