// Reading back everything the tablo holds: the ten values and the controller settings.

#include "link/read_back.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/scope_exit.h"

namespace tablo::app {

ExchangeResult MainWindow::read_tablo() {
  const ExchangeResult result = read_everything();
  record_exchange(result, false);
  return result;
}

ExchangeResult MainWindow::read_everything() {
  settings::SettingsDialog& dialog = program_.settings_dialog;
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

  ExchangeResult result{.kind = ExchangeKind::Read};
  if (dialog.one_way()) {
    // Nothing comes back over a one-way link.
    auto_load_timer.set_enabled(false);
    result.outcome = ExchangeOutcome::OneWayLink;
    show_exchange_result(result);
  } else if (find_tablo(result)) {
    status_bar.set_panel_text(0, "Reading");
    services_.process_events();
    result.step = ExchangeStep::ReadBack;
    const link::CommandResult reply = run_command("READ=");
    apply_read_back(check_read_reply(reply, result), result);
  }

  dialog.timer_used_clicked();
  release.run_now();
  save_settings();
  return result;
}

std::optional<link::ControllerFields> MainWindow::check_read_reply(const link::CommandResult& reply,
                                                                   ExchangeResult& result) {
  switch (reply.outcome) {
    case link::ReplyOutcome::DataReply:
      break;
    // "OK" or an identification is no answer to "READ=" either.
    case link::ReplyOutcome::Acknowledged:
    case link::ReplyOutcome::Identified:
    case link::ReplyOutcome::DataError:
      result.outcome = ExchangeOutcome::DataError;
      return std::nullopt;
    case link::ReplyOutcome::TimedOut:
      result.outcome = ExchangeOutcome::ConnectionError;
      return std::nullopt;
    case link::ReplyOutcome::NotSent:
      result.outcome = ExchangeOutcome::NotSent;
      return std::nullopt;
  }
  if (program_.settings_dialog.checksums() && !port_search_active &&
      !link::reply_checksum_valid(reply.reply_line)) {
    result.outcome = ExchangeOutcome::ConnectionError;
    return std::nullopt;
  }
  // A refused reply leaves no field behind: after an upload nothing reloads the slots' entries,
  // and the next save would write the tablo's half-read values as the operator's.
  link::ValueFieldArray fields = value_fields;
  std::optional<link::ControllerFields> controller;
  if (link::parse_read_fields(reply.reply_line, fields))
    controller = link::convert_controller_fields(fields);
  if (!controller) {
    result.outcome = ExchangeOutcome::DataError;
    return std::nullopt;
  }
  value_fields = fields;
  result.outcome = ExchangeOutcome::ReadOk;
  result.values = fields;
  return controller;
}

void MainWindow::apply_read_back(const std::optional<link::ControllerFields>& controller,
                                 ExchangeResult& result) {
  if (result.outcome == ExchangeOutcome::ReadOk) {
    for (int k = 1; k <= link::kSlotCount; ++k)
      read_back_text += value_fields[k];
    if (!verify_after_send) {
      // One save once every edit holds its value, instead of one per edit.
      for (int slot = 1; slot <= link::kSlotCount; ++slot) {
        if (price_rows[slot - 1].check.checked())
          set_slot_text(slot, std::string(value_fields[slot]), false);
      }
      if (!program_.settings_dialog.auto_load())
        save_data_file();
      apply_controller_fields(*controller);
      save_settings();
      // As the window shows them.
      result.values = value_fields;
    } else {
      // The operator's values stay; the upload compares the tablo's with what it sent.
      for (int k = 1; k <= link::kSlotCount; ++k)
        value_fields[k] = price_rows[k - 1].edit.text();
    }
    progress_bar.set_position(link::CommandLink::kProgressMaximum);
    show_exchange_result(result);
    write_button.set_enabled(true);
  }
  if (verify_after_send)
    return;
  if (result.outcome == ExchangeOutcome::DataError) {
    load_data_file();
    show_exchange_result(result);
  }
  if (result.outcome == ExchangeOutcome::ConnectionError) {
    load_data_file();
    load_controller_settings();
    show_exchange_result(result);
  }
}

void MainWindow::apply_controller_fields(const link::ControllerFields& fields) {
  show_controller_settings(link::settings_from_reply(fields));
  program_.auto_controls.refresh_sides();
}

}  // namespace tablo::app
