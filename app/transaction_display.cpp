/*
 * Forwards each report of the command link to the windows reached through the shared Program: the
 * start and end of a transaction and the progress go to the main window, each attempt's command
 * goes to the settings and auto-controls dialogs, and each received line goes to the settings
 * dialog's log.
 */
#include "app/transaction_display.h"

#include <string>

#include "app/program.h"

namespace tablo::app {

void TransactionDisplay::transaction_started() {
  program_.main_window.transaction_started();
}

void TransactionDisplay::transaction_ended() {
  program_.main_window.transaction_ended();
}

void TransactionDisplay::attempt_started(int /*attempt*/, std::string_view command) {
  // The attempt number is not shown, and the same command text goes to both dialogs.
  program_.settings_dialog.show_command(std::string(command));
  program_.auto_controls.show_command(std::string(command));
}

void TransactionDisplay::progress_changed(int position) {
  program_.main_window.show_progress(position);
}

void TransactionDisplay::line_received(std::string_view line) {
  program_.settings_dialog.log_line(std::string(line));
}

}  // namespace tablo::app
