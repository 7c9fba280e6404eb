// Reading back everything the tablo holds: the ten values and the controller settings.

#include "link/read_back.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/scope_exit.h"

namespace tablo::app {

void MainWindow::read_tablo() {
  settings::SettingsDialog& dialog = program_.settings_dialog;
  link::CommandLink& link = program_.command_link;
  const ExchangeScope exchange(*this);

  reading_back = true;
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &read_button, &write_button, &clock_button, &brightness, &back_light})
    c->set_enabled(false);
  read_back_text.clear();
  // Whatever ends the read (a file that cannot be written included), the operator gets the
  // controls back.
  base::ScopeExit release([this] {
    brightness.set_enabled(true);
    back_light.set_enabled(true);
    read_button.set_enabled(true);
    reading_back = false;
  });

  if (dialog.one_way_check.checked()) {
    // Nothing comes back over a one-way link.
    auto_load_timer.set_enabled(false);
    services_.beep();
  } else if (find_tablo()) {
    status_bar.set_panel_text(0, "Reading");
    services_.process_events();
    link.command_text = "READ=";
    link.reply_line.clear();
    link.run_command();
    apply_read_back(check_read_reply());
  }

  dialog.timer_used_clicked();
  release.run_now();
  save_settings();
}

std::optional<link::ControllerFields> MainWindow::check_read_reply() {
  link::CommandLink& link = program_.command_link;
  link::ReplyOutcome& outcome = link.outcome;
  // "OK" or an identification is no answer to "READ=" either.
  if (outcome.acknowledged || outcome.identified) {
    outcome.clear();
    outcome.data_error = true;
    return std::nullopt;
  }
  if (!outcome.data_reply)
    return std::nullopt;
  if (program_.settings_dialog.checksums_check.checked() && !port_search_active &&
      !link::reply_checksum_valid(link.reply_line)) {
    outcome.data_reply = false;
    outcome.timed_out = true;
    return std::nullopt;
  }
  // A refused reply leaves no field behind: after an upload nothing reloads the slots' entries,
  // and the next save would write the tablo's half-read values as the operator's.
  link::ValueFieldArray fields = value_fields;
  std::optional<link::ControllerFields> controller;
  if (link::parse_read_fields(link.reply_line, fields))
    controller = link::convert_controller_fields(fields);
  if (!controller) {
    outcome.data_reply = false;
    outcome.data_error = true;
    return std::nullopt;
  }
  value_fields = fields;
  return controller;
}

void MainWindow::apply_read_back(const std::optional<link::ControllerFields>& controller) {
  const link::ReplyOutcome& outcome = program_.command_link.outcome;
  if (outcome.data_reply) {
    for (int k = 1; k <= link::kSlotCount; ++k)
      read_back_text += value_fields[k];
    if (!verify_after_send) {
      // One save once every edit holds its value, instead of one per edit.
      for (int slot = 1; slot <= link::kSlotCount; ++slot) {
        if (price_rows[slot - 1].check.checked())
          set_slot_text(slot, std::string(value_fields[slot]), false);
      }
      if (!program_.settings_dialog.auto_load_check.checked())
        save_data_file();
      apply_controller_fields(*controller);
      save_settings();
    } else {
      // The operator's values stay; the upload compares the tablo's with what it sent.
      for (int k = 1; k <= link::kSlotCount; ++k)
        value_fields[k] = price_rows[k - 1].edit.text();
    }
    progress_bar.set_position(link::CommandLink::kProgressMaximum);
    status_bar.set_panel_text(0, "Reading Ok");
    write_button.set_enabled(true);
  }
  if (verify_after_send)
    return;
  if (outcome.data_error) {
    load_data_file();
    status_bar.set_panel_text(0, "Data error");
    services_.beep();
    if (!program_.reading_error.visible())
      services_.show_modal(program_.reading_error);
  }
  if (outcome.timed_out) {
    load_data_file();
    status_bar.set_panel_text(1, "");
    load_controller_settings();
    status_bar.set_panel_text(0, "Connection error, data loaded from file");
    services_.beep();
  }
}

void MainWindow::apply_controller_fields(const link::ControllerFields& fields) {
  show_controller_settings(link::settings_from_reply(fields));
  program_.auto_controls.refresh_sides();
}

}  // namespace tablo::app
