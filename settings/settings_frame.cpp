// The controller settings frame "SETS=": the brightness and back-light modes, flashing, the four
// times with their corrections, the day and night levels and six fixed option switches.

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "app/program.h"
#include "base/scope_exit.h"
#include "link/read_back.h"
#include "settings/settings_dialog.h"

namespace tablo::settings {

namespace {

constexpr int kBrightnessAutomatic = 5;
constexpr int kBackLightAutomatic = 2;

// The selected item, or the first one selected from code when none is.
int selected_or_first(controls::RadioGroup& group) {
  if (group.item_index() < 0)
    group.set_item_index(0);
  return group.item_index();
}

// A mode at or above the automatic item goes out as that item plus its side's auto mode.
int mode_field(controls::RadioGroup& selector, int automatic_item,
               const controls::RadioGroup& side) {
  const int index = selected_or_first(selector);
  return index >= automatic_item ? index + std::max(side.item_index(), 0) : index;
}

}  // namespace

std::optional<app::ExchangeResult> SettingsDialog::send_controller_settings() {
  app::MainWindow& main = program_.main_window;
  display::AutoControlsDialog& automatic = program_.auto_controls;
  if (main.settings_loading || main.reading_back || main.settings_sending)
    return std::nullopt;
  main.settings_sending = true;
  const base::ScopeExit sent([&main] { main.settings_sending = false; });

  // The pickers always give "hh:mm:ss", but the configuration file can hold anything; a frame with
  // a wrong time would set the controller wrong, so none goes out.
  struct NamedTime {
    const char* name;
    const std::string& text;
  };
  const std::array<NamedTime, 4> times = {{{"Morning_Time", main.morning_time},
                                           {"Evening_Time", main.evening_time},
                                           {"OFF_Time", main.off_time},
                                           {"ON_Time", main.on_time}}};
  std::array<int, 4> minutes{};
  for (std::size_t i = 0; i < times.size(); ++i) {
    const std::optional<int> converted = link::time_text_to_minutes(times[i].text);
    if (!converted) {
      services_.standard_error(std::string(times[i].name) + " '" + times[i].text +
                               "' is not a valid time (hh:mm:ss); the controller settings were "
                               "not sent");
      return std::nullopt;
    }
    minutes[i] = *converted;
  }

  std::string frame = "SETS=";
  const auto append = [&frame](int field) { frame += std::to_string(field) + ","; };
  append(mode_field(main.brightness, kBrightnessAutomatic, automatic.brightness_mode));
  append(mode_field(main.back_light, kBackLightAutomatic, automatic.back_light_mode));
  append(selected_or_first(flash_mode));
  append(minutes[0]);
  append(minutes[1]);
  append(link::encode_correction(automatic.morning_correction.value()));
  append(link::encode_correction(automatic.evening_correction.value()));
  append(automatic.day_brightness.item_index());
  append(automatic.night_brightness.item_index());
  append(minutes[2]);
  append(minutes[3]);
  append(link::encode_correction(automatic.off_correction.value()));
  append(link::encode_correction(automatic.on_correction.value()));

  // The controller runs on its own timer, with the sensor, the clock section, no events, inverse
  // signals and modem control, whatever the dialog showed.
  struct FixedOption {
    controls::RadioGroup& group;
    int item;
  };
  for (const FixedOption& option :
       std::initializer_list<FixedOption>{{timer_used, 1},
                                          {temperature_used, 1},
                                          {time_temperature_section, 10},
                                          {events_from_tablo, 0},
                                          {inverse_signals, 1},
                                          {controlled_by, 1}}) {
    option.group.set_item_index(option.item);
    append(option.group.item_index());
  }

  app::ExchangeResult result = main.send_controller_command(std::move(frame));
  main.save_controller_settings();
  return result;
}

}  // namespace tablo::settings
