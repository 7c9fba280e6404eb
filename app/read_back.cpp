// Reading back everything the tablo holds: the ten values and the controller settings.

#include "link/read_back.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/scope_exit.h"

namespace tablo::app {

namespace {

constexpr int kBrightnessAutomatic = 5;
constexpr int kBackLightAutomatic = 2;
constexpr int kByTime = 0;
constexpr int kBySchedule = 1;

}  // namespace

void TForm1::Read_Data() {
  settings::TForm2& dialog = program_.Form2;
  link::CommandLink& link = program_.Link;
  const ExchangeScope exchange(*this);

  Reading_Back = true;
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &Btn_Read_, &Btn_Send_, &Btn_Time, &RadioGroup1, &RadioGroup2})
    c->set_enabled(false);
  Read_Back_Text.clear();
  // Whatever ends the read (a file that cannot be written included), the operator gets the
  // controls back.
  base::ScopeExit release([this] {
    RadioGroup1.set_enabled(true);
    RadioGroup2.set_enabled(true);
    Btn_Read_.set_enabled(true);
    Reading_Back = false;
  });

  if (dialog.CheckBox5.checked()) {
    // Nothing comes back over a one-way link.
    Timer1.set_enabled(false);
    services_.beep();
  } else if (Find_Tablo()) {
    StatusBar1.set_panel_text(0, "Reading");
    services_.process_events();
    link.Command_Text = "READ=";
    link.Reply_Line.clear();
    link.Run_Command();
    apply_read_back(check_read_reply());
  }

  dialog.RadioGroup4Click();
  release.run_now();
  Save_Settings();
}

std::optional<link::ControllerFields> TForm1::check_read_reply() {
  link::CommandLink& link = program_.Link;
  link::ReplyOutcome& outcome = link.Outcome;
  // "OK" or an identification is no answer to "READ=" either.
  if (outcome.Acknowledged || outcome.Identified) {
    outcome.clear();
    outcome.DataError = true;
    return std::nullopt;
  }
  if (!outcome.DataReply)
    return std::nullopt;
  if (program_.Form2.CheckBox3.checked() && !Port_Search_Active &&
      !link::Reply_Checksum_Valid(link.Reply_Line)) {
    outcome.DataReply = false;
    outcome.TimedOut = true;
    return std::nullopt;
  }
  // A refused reply leaves no field behind: after an upload nothing reloads the slots' entries,
  // and the next save would write the tablo's half-read values as the operator's.
  link::ValueFieldArray fields = Value_Fields;
  std::optional<link::ControllerFields> controller;
  if (link::Parse_Read_Fields(link.Reply_Line, fields))
    controller = link::Convert_Controller_Fields(fields);
  if (!controller) {
    outcome.DataReply = false;
    outcome.DataError = true;
    return std::nullopt;
  }
  Value_Fields = fields;
  return controller;
}

void TForm1::apply_read_back(const std::optional<link::ControllerFields>& controller) {
  const link::ReplyOutcome& outcome = program_.Link.Outcome;
  if (outcome.DataReply) {
    for (int k = 1; k <= link::kSlotCount; ++k)
      Read_Back_Text += Value_Fields[k];
    if (!Verify_After_Send) {
      // One save once every edit holds its value, instead of one per edit.
      for (int slot = 1; slot <= link::kSlotCount; ++slot) {
        if (row_checks[slot - 1]->checked())
          Set_Slot_Text(slot, std::string(Value_Fields[slot]), false);
      }
      if (!program_.Form2.Auto_Load_Chb.checked())
        Save1Click();
      apply_controller_fields(*controller);
      Save_Settings();
    } else {
      // The operator's values stay; the upload compares the tablo's with what it sent.
      for (int k = 1; k <= link::kSlotCount; ++k)
        Value_Fields[k] = row_edits[k - 1]->text();
    }
    ProgressBar1.set_position(link::CommandLink::kProgressMaximum);
    StatusBar1.set_panel_text(0, "Reading Ok");
    Btn_Send_.set_enabled(true);
  }
  if (Verify_After_Send)
    return;
  if (outcome.DataError) {
    Load1Click();
    StatusBar1.set_panel_text(0, "Data error");
    services_.beep();
    if (!program_.Form10.visible())
      services_.show_modal(program_.Form10);
  }
  if (outcome.TimedOut) {
    Load1Click();
    StatusBar1.set_panel_text(1, "");
    Load_Controller_Settings();
    StatusBar1.set_panel_text(0, "Connection error, data loaded from file");
    services_.beep();
  }
}

void TForm1::apply_controller_fields(const link::ControllerFields& fields) {
  settings::TForm2& dialog = program_.Form2;
  display::TForm13& automatic = program_.Form13;

  // A mode at or above the automatic item selects it; above it, the automatic side runs by
  // schedule. The selector's own handler picks a side first, so the side is set after it.
  const auto apply_mode = [](controls::RadioGroup& selector, int mode, int automatic_item) {
    selector.set_item_index(mode >= automatic_item ? automatic_item : mode);
  };
  const auto apply_side = [](controls::RadioGroup& side, int mode, int automatic_item) {
    if (mode >= automatic_item)
      side.set_item_index(kByTime);
    if (mode > automatic_item)
      side.set_item_index(kBySchedule);
  };

  dialog.RadioGroup1.set_item_index(fields.flash);
  apply_mode(RadioGroup2, fields.back_light_mode, kBackLightAutomatic);
  RadioGroup2Click();
  apply_side(automatic.TntRadioGroup1, fields.back_light_mode, kBackLightAutomatic);
  apply_mode(RadioGroup1, fields.brightness_mode, kBrightnessAutomatic);
  RadioGroup1Click();
  apply_side(automatic.TntRadioGroup2, fields.brightness_mode, kBrightnessAutomatic);
  dialog.RadioGroup3.set_item_index(fields.inverse);
  OFF_Time = link::Minutes_To_Time_Text(fields.off_minutes);
  ON_Time = link::Minutes_To_Time_Text(fields.on_minutes);
  automatic.SpinEdit6.set_value(fields.off_correction);
  automatic.SpinEdit7.set_value(fields.on_correction);
  Morning_Time = link::Minutes_To_Time_Text(fields.morning_minutes);
  Evening_Time = link::Minutes_To_Time_Text(fields.evening_minutes);
  automatic.SpinEdit8.set_value(fields.morning_correction);
  automatic.SpinEdit9.set_value(fields.evening_correction);
  automatic.ComboBox2.set_item_index(fields.morning_brightness);
  automatic.ComboBox4.set_item_index(fields.evening_brightness);
  dialog.RadioGroup6.set_item_index(fields.enable_events);
  dialog.RadioGroup4.set_item_index(0);
  dialog.RadioGroup5.set_item_index(fields.temperature_used);
  automatic.TntRadioGroup1Click();
  automatic.TntRadioGroup2Click();
  dialog.TntRadioGroup1.set_item_index(fields.time_temp_section);
  if (fields.modem_used)
    dialog.RadioGroup2.set_item_index(*fields.modem_used);
}

}  // namespace tablo::app
