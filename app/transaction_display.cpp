#include "app/transaction_display.h"

#include <string>

#include "app/program.h"

namespace tablo::app {

void TransactionDisplay::transaction_started() {
  program_.main_window.clock_timer.set_enabled(false);
  program_.main_window.auto_load_timer.set_enabled(false);
}

void TransactionDisplay::transaction_ended() {
  if (program_.settings_dialog.auto_load_check.checked())
    program_.main_window.auto_load_timer.set_enabled(true);
  program_.main_window.clock_timer.set_enabled(true);
}

void TransactionDisplay::attempt_started(int /*attempt*/, std::string_view command) {
  program_.settings_dialog.status_bar.set_panel_text(0, std::string(command));
  program_.auto_controls.status_bar.set_panel_text(0, std::string(command));
}

void TransactionDisplay::progress_changed(int position) {
  program_.main_window.progress_bar.set_position(position);
}

void TransactionDisplay::line_received(std::string_view line) {
  program_.settings_dialog.protocol_log.add_line(std::string(line));
}

}  // namespace tablo::app
