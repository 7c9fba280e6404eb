// Writing the ten values to the tablo, then its controller settings, then checking what it holds.

#include "app/main_window.h"
#include "app/program.h"
#include "base/scope_exit.h"
#include "base/text.h"

namespace tablo::app {

bool MainWindow::find_tablo() {
  settings::SettingsDialog& dialog = program_.settings_dialog;
  dialog.discover_tablo();
  if (transport_present)
    return true;
  status_bar.set_panel_text(0, "No transport device");
  services_.beep();
  services_.error_box_with_detail("Please check transport device",
                                  dialog.transport_failure_detail());
  return false;
}

bool MainWindow::refuse_damaged_slots() {
  const int slot = first_damaged_slot();
  if (slot == 0)
    return false;
  const std::string row = std::to_string(slot);
  // The status bar's panel holds a short text; the box says it whole.
  status_bar.set_panel_text(0, "Row " + row + ": damaged line, type its price");
  services_.beep();
  services_.error_box_with_detail(
      "Row " + row + " holds a damaged line of " + data_file_name + ": type its price",
      "Line " + row + " of " + data_file_name + " reads \"" +
          base::printable(*damaged_lines[slot]) + "\"");
  return true;
}

void MainWindow::write_prices() {
  settings::SettingsDialog& dialog = program_.settings_dialog;
  link::CommandLink& link = program_.command_link;
  // A damaged line shows as zeros, which the tablo would show as a price.
  if (refuse_damaged_slots())
    return;
  if (!dialog.send_if_changed_check.checked() && !test_mode)
    save_data_file();
  const ExchangeScope exchange(*this);
  const bool timeout_timer_was_running = timeout_timer.enabled();
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &read_button, &write_button, &clock_button, &brightness, &back_light})
    c->set_enabled(false);
  // Whatever ends the upload (a file that cannot be written included), the operator gets the
  // controls back and discovery searches again next time.
  const base::ScopeExit release([this, timeout_timer_was_running] {
    verify_after_send = false;
    brightness.set_enabled(true);
    back_light.set_enabled(true);
    read_button.set_enabled(true);
    timeout_timer.set_enabled(timeout_timer_was_running);
  });

  if (!find_tablo())
    return;
  status_bar.set_panel_text(0, "Sending");
  services_.process_events();

  // An unchecked slot goes out as zeros, but the operator's value for it stays in value_fields,
  // which the data file is saved from.
  const int digits = digit_count();
  const std::string padding =
      digits < link::kMaxDigits ? std::string(link::kMaxDigits - digits, '0') : "";
  link.command_text = "SEND=";
  expected_text.clear();
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    const bool checked = price_rows[slot - 1].check.checked();
    if (checked)
      value_fields[slot] = price_rows[slot - 1].edit.text();
    const std::string text = checked ? value_fields[slot] : std::string(digits, '0');
    link.command_text += text + padding + ",";
    expected_text += text + padding;
  }
  link.run_command();
  if (test_mode)
    test_pattern_written_ = true;

  link::ReplyOutcome& outcome = link.outcome;
  if (outcome.acknowledged) {
    verify_after_send = true;
    dialog.send_controller_settings();
    if (outcome.acknowledged) {
      progress_bar.set_position(link::CommandLink::kProgressMaximum);
      read_tablo();
      if (read_back_text != expected_text)
        outcome.data_error = true;
      outcome.acknowledged = true;
    }
    verify_after_send = false;
  }

  // An identification or a read-back line where "OK" belongs (a late answer to an earlier
  // command) is no acknowledgement, and the operator must be told.
  if (!outcome.timed_out && !outcome.acknowledged && !outcome.data_error)
    outcome.data_error = true;
  if (outcome.timed_out) {
    status_bar.set_panel_text(0, "Connection error");
    services_.beep();
    if (!program_.connection_error.visible())
      services_.show_modal(program_.connection_error);
  } else {
    // Not even for a moment: the status echo would keep a success that the tablo denied.
    if (outcome.acknowledged && !outcome.data_error)
      status_bar.set_panel_text(0, "Sent OK");
    if (outcome.data_error) {
      status_bar.set_panel_text(0, "Data error");
      services_.beep();
      if (!program_.sending_error.visible())
        services_.show_modal(program_.sending_error);
    }
  }
}

}  // namespace tablo::app
