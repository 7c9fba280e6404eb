/*
 * Builds the program's history, windows and command link in the order the header declares them,
 * then wires the callbacks that cross between them. The test dialog and the tablo-type dialog get
 * lambdas that call into the main window, the main window's time-out timer drives the command
 * link, and history trouble goes to the status bar and the protocol log. running_executable reads
 * the running program's own path.
 */
#include "app/program.h"

#include <system_error>

namespace tablo::app {

// The program directory is the program file's folder.
Program::Program(controls::Services& services, link::SerialPorts& ports,
                 std::filesystem::path executable)
    : Program(services, ports, executable, executable.parent_path()) {}

Program::Program(controls::Services& services, link::SerialPorts& ports,
                 std::filesystem::path executable, std::filesystem::path program_dir)
    : services(services),
      ports(ports),
      executable(std::move(executable)),
      program_dir(std::move(program_dir)),
      price_history(this->program_dir / history::kHistoryFileName),
      main_window(*this),
      settings_dialog(*this),
      test_dialog({[this] { return main_window.exchange_running(); },
                   [this](int slot, const std::string& text) {
                     // False: text the test dialog puts into a slot never saves the data file.
                     main_window.set_slot_text(slot, text, false);
                   },
                   [this] { main_window.begin_test_mode(); },
                   [this] { main_window.end_test_mode(); }, [this] { main_window.write_prices(); },
                   main_window.status_bar}),
      tablo_type({settings_dialog.product_count, main_window.settings_loading,
                  [this] { main_window.fit_to_product_count(); }}),
      auto_controls(*this),
      transaction_display(*this),
      link_waiter(services, main_window.timeout_timer),
      command_link(ports, main_window.port_handle, main_window.link_settings, link_waiter,
                   transaction_display) {
  // Set here because the command link is constructed after the main window that owns the timer.
  main_window.timeout_timer.on_tick = [this] { command_link.timeout_tick(); };
  price_history.on_trouble = [this](const std::string& text) {
    main_window.report_history_trouble(text);
  };
  // The first layout pass, as the window first gets its size on the screen.
  main_window.fit_to_product_count();
}

std::filesystem::path running_executable() {
  std::error_code error;
  // Where the link cannot be read, the result is an empty path, so the program folder is empty
  // too.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace tablo::app
