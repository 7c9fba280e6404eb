#pragma once

#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "app/price_history.h"
#include "app/transaction_display.h"
#include "controls/services.h"
#include "display/auto_controls.h"
#include "display/tablo_type.h"
#include "link/serial_port.h"
#include "link/transaction.h"
#include "settings/notice_dialogs.h"
#include "settings/settings_dialog.h"
#include "settings/test_dialog.h"

namespace tablo::app {

// The program's one set of windows, created in this order and kept until the program ends, and
// the link they share. The windows reach each other through it.
class Program {
 public:
  // `executable` is the program file; its folder is the program directory.
  Program(controls::Services& services, link::SerialPorts& ports, std::filesystem::path executable);
  // The program directory chosen apart from the program file (see program_dir.h).
  Program(controls::Services& services, link::SerialPorts& ports, std::filesystem::path executable,
          std::filesystem::path program_dir);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  controls::Services& services;
  link::SerialPorts& ports;
  const std::filesystem::path executable;
  // Holds the configuration, the data and schedule files and ports/.
  const std::filesystem::path program_dir;

  // A scripted run that names its port: discovery probes only this port, and once it has
  // answered keeps it instead of searching again. Empty in the window.
  std::string fixed_port;
  bool fixed_port_identified = false;

  // Every write and read, kept in the program directory.
  PriceHistory price_history;

  MainWindow main_window;
  settings::SettingsDialog settings_dialog;
  settings::ConnectionErrorNotice connection_error;
  settings::SendingErrorNotice sending_error;
  settings::ReadingErrorNotice reading_error;
  settings::TestPatternDialog test_dialog;
  display::TabloTypeDialog tablo_type;
  display::AutoControlsDialog auto_controls;

  // The command link and the windows' side of it.
  TransactionDisplay transaction_display;
  ServicesWaiter link_waiter;
  link::CommandLink command_link;
};

// The real path of the running program file.
std::filesystem::path running_executable();

}  // namespace tablo::app
