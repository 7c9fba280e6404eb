// Writing the ten values to the tablo, then its controller settings, then checking what it holds.

#include "app/main_window.h"
#include "app/program.h"
#include "base/scope_exit.h"

namespace tablo::app {

bool MainWindow::find_tablo(ExchangeResult& result) {
  program_.settings_dialog.discover_tablo();
  result.step = ExchangeStep::Discovery;
  if (transport_present) {
    result.port = link_settings.port_name;
    return true;
  }
  result.outcome = ExchangeOutcome::NoTablo;
  show_exchange_result(result);
  return false;
}

ExchangeResult MainWindow::write_prices() {
  const bool test_pattern = test_mode;
  const ExchangeResult result = upload_prices();
  record_exchange(result, test_pattern);
  return result;
}

ExchangeResult MainWindow::upload_prices() {
  settings::SettingsDialog& dialog = program_.settings_dialog;
  ExchangeResult result{.kind = ExchangeKind::Write};
  // A damaged line shows as zeros, which the tablo would show as a price.
  if (const int slot = first_damaged_slot(); slot != 0) {
    result.outcome = ExchangeOutcome::DamagedSlot;
    result.damaged_slot = slot;
    show_exchange_result(result);
    return result;
  }
  // What this write carries, should it end before anything goes out.
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    sent_values_[slot - 1] = slot_sent(slot) ? std::optional(slot_text(slot)) : std::nullopt;
  if (!dialog.send_if_changed() && !test_mode)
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

  if (!find_tablo(result))
    return result;
  status_bar.set_panel_text(0, "Sending");
  services_.process_events();

  // An unchecked slot goes out as zeros, but the operator's value for it stays in value_fields,
  // which the data file is saved from.
  const int digits = digit_count();
  const std::string padding =
      digits < link::kMaxDigits ? std::string(link::kMaxDigits - digits, '0') : "";
  std::string command = "SEND=";
  expected_text.clear();
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    const bool checked = price_rows[slot - 1].check.checked();
    if (checked)
      value_fields[slot] = price_rows[slot - 1].edit.text();
    const std::string text = checked ? value_fields[slot] : std::string(digits, '0');
    sent_values_[slot - 1] = checked ? std::optional(text) : std::nullopt;
    command += text + padding + ",";
    expected_text += text + padding;
  }
  result.step = ExchangeStep::SendValues;
  const link::CommandResult sent = run_command(std::move(command));
  if (test_mode)
    test_pattern_written_ = true;

  // An identification or a read-back line where "OK" belongs (a late answer to an earlier
  // command) is no acknowledgement, and the operator must be told.
  const auto failure = [](bool unanswered) {
    return unanswered ? ExchangeOutcome::ConnectionError : ExchangeOutcome::DataError;
  };
  if (sent.outcome != link::ReplyOutcome::Acknowledged) {
    result.outcome = failure(sent.outcome == link::ReplyOutcome::TimedOut);
  } else {
    verify_after_send = true;
    // No frame at all (a time the controller cannot take) leaves the values' acknowledgement.
    const std::optional<ExchangeResult> settings = dialog.send_controller_settings();
    if (settings && settings->outcome != ExchangeOutcome::SettingsTaken) {
      result.step = ExchangeStep::SendSettings;
      result.outcome = failure(settings->outcome == ExchangeOutcome::ConnectionError);
    } else {
      progress_bar.set_position(link::CommandLink::kProgressMaximum);
      const ExchangeResult read = read_everything();
      result.values = read.values;
      if (read.outcome != ExchangeOutcome::ReadOk) {
        result.step = ExchangeStep::ReadBack;
        result.outcome = failure(read.outcome == ExchangeOutcome::ConnectionError);
      } else if (read_back_text != expected_text) {
        result.step = ExchangeStep::Verify;
        result.outcome = ExchangeOutcome::DataError;
      } else {
        result.step = ExchangeStep::Verify;
        result.outcome = ExchangeOutcome::Verified;
      }
    }
    verify_after_send = false;
  }
  show_exchange_result(result);
  return result;
}

}  // namespace tablo::app
