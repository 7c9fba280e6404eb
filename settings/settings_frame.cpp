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

void TForm2::Send_Settings() {
  app::TForm1& main = program_.Form1;
  display::TForm13& automatic = program_.Form13;
  if (main.Settings_Loading || main.Reading_Back || main.Settings_Sending)
    return;
  main.Settings_Sending = true;
  const base::ScopeExit sent([&main] { main.Settings_Sending = false; });

  // The pickers always give "hh:mm:ss", but the configuration file can hold anything; a frame with
  // a wrong time would set the controller wrong, so none goes out.
  struct NamedTime {
    const char* name;
    const std::string& text;
  };
  const std::array<NamedTime, 4> times = {{{"Morning_Time", main.Morning_Time},
                                           {"Evening_Time", main.Evening_Time},
                                           {"OFF_Time", main.OFF_Time},
                                           {"ON_Time", main.ON_Time}}};
  std::array<int, 4> minutes{};
  for (std::size_t i = 0; i < times.size(); ++i) {
    const std::optional<int> converted = link::Time_Text_To_Minutes(times[i].text);
    if (!converted) {
      services_.standard_error(std::string(times[i].name) + " '" + times[i].text +
                               "' is not a valid time (hh:mm:ss); the controller settings were "
                               "not sent");
      return;
    }
    minutes[i] = *converted;
  }

  std::string frame = "SETS=";
  const auto append = [&frame](int field) { frame += std::to_string(field) + ","; };
  append(mode_field(main.RadioGroup1, kBrightnessAutomatic, automatic.TntRadioGroup2));
  append(mode_field(main.RadioGroup2, kBackLightAutomatic, automatic.TntRadioGroup1));
  append(selected_or_first(RadioGroup1));
  append(minutes[0]);
  append(minutes[1]);
  append(link::Encode_Correction(automatic.SpinEdit8.value()));
  append(link::Encode_Correction(automatic.SpinEdit9.value()));
  append(automatic.ComboBox2.item_index());
  append(automatic.ComboBox4.item_index());
  append(minutes[2]);
  append(minutes[3]);
  append(link::Encode_Correction(automatic.SpinEdit6.value()));
  append(link::Encode_Correction(automatic.SpinEdit7.value()));

  // The controller runs on its own timer, with the sensor, the clock section, no events, inverse
  // signals and modem control, whatever the dialog showed.
  struct FixedOption {
    controls::RadioGroup& group;
    int item;
  };
  for (const FixedOption& option : std::initializer_list<FixedOption>{{RadioGroup4, 1},
                                                                      {RadioGroup5, 1},
                                                                      {TntRadioGroup1, 10},
                                                                      {RadioGroup6, 0},
                                                                      {RadioGroup3, 1},
                                                                      {RadioGroup2, 1}}) {
    option.group.set_item_index(option.item);
    append(option.group.item_index());
  }

  program_.Link.Command_Text = frame;
  main.Send_Controller_Setting();
  main.Save_Controller_Settings();
}

}  // namespace tablo::settings
