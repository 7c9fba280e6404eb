// The section "Controller" of the configuration file.

#include "app/main_window.h"
#include "app/program.h"
#include "base/ini_file.h"
#include "base/scope_exit.h"

namespace tablo::app {

namespace {
constexpr const char* kController = "Controller";
}  // namespace

void TForm1::Save_Controller_Settings() {
  if (Settings_Loading)
    return;
  settings::TForm2& dialog = program_.Form2;
  display::TForm13& automatic = program_.Form13;

  // The section is not erased: keys it holds that are not written here survive.
  base::IniFile ini(settings_file());
  ini.write_string(kController, "Morning_Time", Morning_Time);
  ini.write_string(kController, "Evening_Time", Evening_Time);
  ini.write_string(kController, "OFF_Time", OFF_Time);
  ini.write_string(kController, "ON_Time", ON_Time);
  ini.write_integer(kController, "Enable_Events", dialog.RadioGroup6.item_index());
  ini.write_integer(kController, "Timer_Used", dialog.RadioGroup4.item_index());
  ini.write_integer(kController, "Temperature_Used", dialog.RadioGroup5.item_index());
  ini.write_integer(kController, "Back_light_Mode", RadioGroup2.item_index());
  ini.write_integer(kController, "Brightness_Mode", RadioGroup1.item_index());
  ini.write_integer(kController, "Morning_Time_Correction", automatic.SpinEdit8.value());
  ini.write_integer(kController, "Evening_Time_Correction", automatic.SpinEdit9.value());
  ini.write_integer(kController, "OFF_Time_Correction", automatic.SpinEdit6.value());
  ini.write_integer(kController, "ON_Time_Correction", automatic.SpinEdit7.value());
  ini.write_integer(kController, "Morning_Brightness", automatic.ComboBox2.item_index());
  ini.write_integer(kController, "Evening_Brightness", automatic.ComboBox4.item_index());
  ini.write_integer(kController, "Shedule_Backlight", automatic.TntRadioGroup1.item_index());
  ini.write_integer(kController, "Shedule_Brightness", automatic.TntRadioGroup2.item_index());
  ini.write_integer(kController, "Inverse", dialog.RadioGroup3.item_index());
  ini.write_integer(kController, "Flash", dialog.RadioGroup1.item_index());
  ini.write_integer(kController, "Time_Temp_Dispalay", dialog.TntRadioGroup1.item_index());
  ini.write_integer(kController, "Modem_Used", dialog.RadioGroup2.item_index());
  ini.update_file();
}

void TForm1::Load_Controller_Settings() {
  Settings_Loading = true;
  const base::ScopeExit loaded([this] { Settings_Loading = false; });
  settings::TForm2& dialog = program_.Form2;
  display::TForm13& automatic = program_.Form13;

  const base::IniFile ini(settings_file());
  RadioGroup2.set_item_index(-1);
  automatic.TntRadioGroup2.set_item_index(-1);
  dialog.RadioGroup1.set_item_index(-1);
  RadioGroup1.set_item_index(-1);
  automatic.TntRadioGroup1.set_item_index(-1);
  dialog.RadioGroup3.set_item_index(-1);
  dialog.RadioGroup6.set_item_index(-1);
  dialog.RadioGroup4.set_item_index(0);
  dialog.RadioGroup5.set_item_index(-1);
  dialog.TntRadioGroup1.set_item_index(-1);
  dialog.RadioGroup2.set_item_index(-1);

  Morning_Time = ini.read_string(kController, "Morning_Time", "00:00:00");
  Evening_Time = ini.read_string(kController, "Evening_Time", "00:01:00");
  OFF_Time = ini.read_string(kController, "OFF_Time", "00:00:00");
  ON_Time = ini.read_string(kController, "ON_Time", "00:01:00");
  automatic.SpinEdit8.set_value(ini.read_integer(kController, "Morning_Time_Correction", 0));
  automatic.SpinEdit9.set_value(ini.read_integer(kController, "Evening_Time_Correction", 0));
  automatic.SpinEdit6.set_value(ini.read_integer(kController, "OFF_Time_Correction", 0));
  automatic.SpinEdit7.set_value(ini.read_integer(kController, "ON_Time_Correction", 0));
  automatic.ComboBox2.set_item_index(ini.read_integer(kController, "Morning_Brightness", 0));
  automatic.ComboBox4.set_item_index(ini.read_integer(kController, "Evening_Brightness", 0));

  automatic.TntRadioGroup1Click();
  automatic.TntRadioGroup2Click();
  dialog.RadioGroup4.set_enabled(true);
  dialog.RadioGroup4Click();
}

void TForm1::Send_Controller_Setting() {
  link::CommandLink& link = program_.Link;
  program_.Form2.Button2Click();
  if (!Transport_Present) {
    services_.error_box_with_detail("Please check transport device",
                                    program_.Form2.Transport_Failure_Detail());
    return;
  }
  link.Run_Command();
  const link::ReplyOutcome& outcome = link.Outcome;
  if (outcome.DataError) {
    StatusBar1.set_panel_text(0, "Data error");
    services_.beep();
  } else if (outcome.TimedOut) {
    StatusBar1.set_panel_text(2, "");
    StatusBar1.set_panel_text(1, "");
    StatusBar1.set_panel_text(0, "Connection error, setting was not made");
  } else if (outcome.Acknowledged) {
    ProgressBar1.set_position(link::CommandLink::kProgressMaximum);
    Save_Settings();
  }
}

}  // namespace tablo::app
