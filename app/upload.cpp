// Writing the ten values to the tablo.

#include "app/main_window.h"
#include "app/program.h"

namespace tablo::app {

void TForm1::Send_Data() {
  settings::TForm2& dialog = program_.Form2;
  link::CommandLink& link = program_.Link;
  if (!dialog.CheckBox2.checked() && !Test_Mode)
    Save1Click();
  const bool timeout_timer_was_running = Timer2.enabled();
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &Btn_Read_, &Btn_Send_, &Btn_Time, &RadioGroup1, &RadioGroup2})
    c->set_enabled(false);

  dialog.Button2Click();
  if (!Transport_Present) {
    StatusBar1.set_panel_text(0, "No transport device");
    services_.beep();
    services_.error_box("Please check transport device");
  } else {
    StatusBar1.set_panel_text(0, "Sending");
    services_.process_events();

    const int digits = Digits();
    const std::string padding =
        digits < link::kMaxDigits ? std::string(link::kMaxDigits - digits, '0') : "";
    for (int slot = 1; slot <= link::kSlotCount; ++slot) {
      Value_Fields[slot] =
          row_checks[slot - 1]->checked() ? row_edits[slot - 1]->text() : std::string(digits, '0');
    }
    link.Command_Text = "SEND=";
    Expected_Text.clear();
    for (int slot = 1; slot <= link::kSlotCount; ++slot) {
      link.Command_Text += Value_Fields[slot] + padding + ",";
      Expected_Text += Value_Fields[slot] + padding;
    }
    link.Run_Command();

    const link::ReplyOutcome& outcome = link.Outcome;
    if (outcome.TimedOut) {
      StatusBar1.set_panel_text(0, "Connection error");
      services_.beep();
      if (!program_.Form8.visible())
        services_.show_modal(program_.Form8);
    } else {
      if (outcome.Acknowledged)
        StatusBar1.set_panel_text(0, "Sent OK");
      if (outcome.DataError) {
        StatusBar1.set_panel_text(0, "Data error");
        services_.beep();
        if (!program_.Form9.visible())
          services_.show_modal(program_.Form9);
      }
    }
  }

  RadioGroup1.set_enabled(true);
  RadioGroup2.set_enabled(true);
  Btn_Read_.set_enabled(true);
  Timer2.set_enabled(timeout_timer_was_running);
}

}  // namespace tablo::app
