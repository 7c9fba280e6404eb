// What the operator is told when an exchange with the tablo ends.

#include "app/main_window.h"
#include "app/program.h"
#include "base/text.h"

namespace tablo::app {

void MainWindow::show_exchange_result(const ExchangeResult& result) {
  // The settings dialog supplies the detail text of the transport failure box.
  settings::SettingsDialog& dialog = program_.settings_dialog;
  // A notice already up is not shown twice.
  const auto notice = [this](controls::Window& window) {
    if (!window.visible())
      services_.show_modal(window);
  };
  // Panel 0 of the status bar carries the main text; what else is shown depends on both the
  // outcome and the kind of exchange.
  switch (result.outcome) {
    case ExchangeOutcome::ReadOk:
      status_bar.set_panel_text(0, "Reading Ok");
      return;
    case ExchangeOutcome::Verified:
      status_bar.set_panel_text(0, "Sent OK");
      return;
    case ExchangeOutcome::NoTablo:
      // Sending the settings alone tells it by the box only.
      if (result.kind != ExchangeKind::SendSettings) {
        status_bar.set_panel_text(0, "No transport device");
        services_.beep();
      }
      // The box with the transport detail comes up for every kind of exchange.
      services_.error_box_with_detail("Please check transport device",
                                      dialog.transport_failure_detail());
      return;
    case ExchangeOutcome::ConnectionError:
      // Only a failed write gets a modal notice. A failed read says the values came from the file.
      // Sending the settings alone clears panels 1 and 2 and does not beep.
      switch (result.kind) {
        case ExchangeKind::Read:
          status_bar.set_panel_text(1, "");
          status_bar.set_panel_text(0, "Connection error, data loaded from file");
          services_.beep();
          return;
        case ExchangeKind::Write:
          status_bar.set_panel_text(0, "Connection error");
          services_.beep();
          notice(program_.connection_error);
          return;
        case ExchangeKind::SendSettings:
          status_bar.set_panel_text(2, "");
          status_bar.set_panel_text(1, "");
          status_bar.set_panel_text(0, "Connection error, setting was not made");
          return;
      }
      // Reached only for a kind outside the three handled above.
      return;
    case ExchangeOutcome::DataError:
      status_bar.set_panel_text(0, "Data error");
      services_.beep();
      // Sending the settings alone gets the status text and the beep but no notice.
      if (result.kind == ExchangeKind::Read)
        notice(program_.reading_error);
      else if (result.kind == ExchangeKind::Write)
        notice(program_.sending_error);
      return;
    // A read over a one-way link gets only a beep.
    case ExchangeOutcome::OneWayLink:
      services_.beep();
      return;
    case ExchangeOutcome::DamagedSlot: {
      const std::string row = std::to_string(result.damaged_slot);
      // damaged_slot indexes damaged_lines by slot number. A slot with no kept line shows an empty
      // quote in the detail.
      const std::optional<std::string>& line = damaged_lines[result.damaged_slot];
      // The status bar's panel holds a short text; the box says it whole.
      status_bar.set_panel_text(0, "Row " + row + ": damaged line, type its price");
      services_.beep();
      services_.error_box_with_detail(
          "Row " + row + " holds a damaged line of " + data_file_name + ": type its price",
          "Line " + row + " of " + data_file_name + " reads \"" +
              base::printable(line ? *line : std::string()) + "\"");
      return;
    }
    // These outcomes show nothing here and leave the status bar as it was.
    case ExchangeOutcome::SettingsTaken:
    case ExchangeOutcome::WrongReply:
    case ExchangeOutcome::NotSent:
      return;
  }
}

}  // namespace tablo::app
