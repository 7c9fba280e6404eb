// Writing the ten values to the tablo, then its controller settings, then checking what it holds.

#include "app/main_window.h"
#include "app/program.h"
#include "base/scope_exit.h"
#include "base/text.h"

namespace tablo::app {

bool TForm1::Find_Tablo() {
  settings::TForm2& dialog = program_.Form2;
  dialog.Button2Click();
  if (Transport_Present)
    return true;
  StatusBar1.set_panel_text(0, "No transport device");
  services_.beep();
  services_.error_box_with_detail("Please check transport device",
                                  dialog.Transport_Failure_Detail());
  return false;
}

bool TForm1::refuse_damaged_slots() {
  const int slot = First_Damaged_Slot();
  if (slot == 0)
    return false;
  const std::string row = std::to_string(slot);
  // The status bar's panel holds a short text; the box says it whole.
  StatusBar1.set_panel_text(0, "Row " + row + ": damaged line, type its price");
  services_.beep();
  services_.error_box_with_detail(
      "Row " + row + " holds a damaged line of " + Data_File_Name + ": type its price",
      "Line " + row + " of " + Data_File_Name + " reads \"" +
          base::printable(*Damaged_Lines[slot]) + "\"");
  return true;
}

void TForm1::Send_Data() {
  settings::TForm2& dialog = program_.Form2;
  link::CommandLink& link = program_.Link;
  // A damaged line shows as zeros, which the tablo would show as a price.
  if (refuse_damaged_slots())
    return;
  if (!dialog.CheckBox2.checked() && !Test_Mode)
    Save1Click();
  const ExchangeScope exchange(*this);
  const bool timeout_timer_was_running = Timer2.enabled();
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &Btn_Read_, &Btn_Send_, &Btn_Time, &RadioGroup1, &RadioGroup2})
    c->set_enabled(false);
  // Whatever ends the upload (a file that cannot be written included), the operator gets the
  // controls back and discovery searches again next time.
  const base::ScopeExit release([this, timeout_timer_was_running] {
    Verify_After_Send = false;
    RadioGroup1.set_enabled(true);
    RadioGroup2.set_enabled(true);
    Btn_Read_.set_enabled(true);
    Timer2.set_enabled(timeout_timer_was_running);
  });

  if (!Find_Tablo())
    return;
  StatusBar1.set_panel_text(0, "Sending");
  services_.process_events();

  // An unchecked slot goes out as zeros, but the operator's value for it stays in Value_Fields,
  // which the data file is saved from.
  const int digits = Digits();
  const std::string padding =
      digits < link::kMaxDigits ? std::string(link::kMaxDigits - digits, '0') : "";
  link.Command_Text = "SEND=";
  Expected_Text.clear();
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    const bool checked = row_checks[slot - 1]->checked();
    if (checked)
      Value_Fields[slot] = row_edits[slot - 1]->text();
    const std::string text = checked ? Value_Fields[slot] : std::string(digits, '0');
    link.Command_Text += text + padding + ",";
    Expected_Text += text + padding;
  }
  link.Run_Command();
  if (Test_Mode)
    test_pattern_written_ = true;

  link::ReplyOutcome& outcome = link.Outcome;
  if (outcome.Acknowledged) {
    Verify_After_Send = true;
    dialog.Send_Settings();
    if (outcome.Acknowledged) {
      ProgressBar1.set_position(link::CommandLink::kProgressMaximum);
      Read_Data();
      if (Read_Back_Text != Expected_Text)
        outcome.DataError = true;
      outcome.Acknowledged = true;
    }
    Verify_After_Send = false;
  }

  // An identification or a read-back line where "OK" belongs (a late answer to an earlier
  // command) is no acknowledgement, and the operator must be told.
  if (!outcome.TimedOut && !outcome.Acknowledged && !outcome.DataError)
    outcome.DataError = true;
  if (outcome.TimedOut) {
    StatusBar1.set_panel_text(0, "Connection error");
    services_.beep();
    if (!program_.Form8.visible())
      services_.show_modal(program_.Form8);
  } else {
    // Not even for a moment: the status echo would keep a success that the tablo denied.
    if (outcome.Acknowledged && !outcome.DataError)
      StatusBar1.set_panel_text(0, "Sent OK");
    if (outcome.DataError) {
      StatusBar1.set_panel_text(0, "Data error");
      services_.beep();
      if (!program_.Form9.visible())
        services_.show_modal(program_.Form9);
    }
  }
}

}  // namespace tablo::app
