#pragma once

// The operator's cycle (read the tablo, type ten new prices, write them) run over and over against
// a tablo that spoils answers at random, with every cycle checked: a "Sent OK" only when the tablo
// holds exactly what was sent, the data file always ten value lines holding the edits' values, no
// cycle longer than its transactions' attempts and time-outs allow, and a heap that stops growing
// once the protocol log is full.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_file.h"
#include "tests/support/file_helpers.h"
#include "tests/support/live_heap.h"
#include "tests/support/program_rig.h"

namespace tablo::testing {

struct SoakSettings {
  double fault_rate = 0.05;
  std::uint64_t seed = 20261212;
  int attempts = 2;
  int timeout_ms = 500;
};

struct SoakFigures {
  int cycles = 0;
  int sent_ok = 0;
  int false_sent_ok = 0;
  int lost_values = 0;
  int overlong_cycles = 0;
  bool warmed_up = false;  // the protocol log reached its cap, so the heap could settle
  std::size_t heap_growth = 0;
};

class WriteCycleSoak {
 public:
  explicit WriteCycleSoak(const SoakSettings& settings) : settings_(settings) {
    sim::Behaviour behaviour;
    behaviour.fault_rate = settings.fault_rate;
    behaviour.fault_seed = settings.seed;
    tablo.behaviour() = behaviour;
    rig.ports.attach("COM3", tablo);
    write_file(rig.data_file(), "");
    rig.start_up();
    main().link_settings.attempts = settings.attempts;
    main().link_settings.timeout_ms = settings.timeout_ms;
    for (app::MainWindow::PriceRow& row : main().price_rows)
      row.check.set_checked(true);
  }

  SoakFigures run(int cycles) {
    SoakFigures figures;
    std::size_t heap_after_warm_up = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
      figures.cycles = cycle;
      // A read is two transactions: discovery's identification and the read.
      if (!within_time_outs([this] { main().read_tablo(); }, 2))
        ++figures.overlong_cycles;
      if (!data_file_holds_the_edits())
        ++figures.lost_values;

      std::vector<std::string> typed;
      for (app::MainWindow::PriceRow& row : main().price_rows) {
        typed.push_back(typed_price());
        row.edit.set_text(typed.back());
      }
      // A write is four: identification, values, settings, read-back.
      if (!within_time_outs([this] { main().write_prices(); }, 4))
        ++figures.overlong_cycles;

      if (main().status_bar.panel_text(0) == "Sent OK") {
        ++figures.sent_ok;
        std::string held;
        for (const std::string& value : tablo.values())
          held += value;
        if (held != main().expected_text || main().expected_text.empty())
          ++figures.false_sent_ok;
      }
      if (edits() != typed || !data_file_holds_the_edits())
        ++figures.lost_values;

      // Only the program's own state may stay behind from cycle to cycle.
      tablo.forget_received_lines();
      rig.ports.forget_history();
      rig.services.modal_windows.clear();
      rig.services.error_boxes.clear();
      rig.services.standard_errors.clear();
      if (heap_after_warm_up == 0 &&
          rig->settings_dialog.protocol_log.lines().size() >= controls::Memo::kDefaultLineCap)
        heap_after_warm_up = live_heap_bytes();
    }
    const std::size_t heap_at_end = live_heap_bytes();
    figures.warmed_up = heap_after_warm_up != 0;
    figures.heap_growth = heap_at_end - std::min(heap_after_warm_up, heap_at_end);
    return figures;
  }

  app::MainWindow& main() { return rig->main_window; }

  sim::TabloDevice tablo;
  ProgramRig rig;

 private:
  std::vector<std::string> edits() {
    std::vector<std::string> texts;
    for (const app::MainWindow::PriceRow& row : main().price_rows)
      texts.push_back(row.edit.text());
    return texts;
  }

  bool data_file_holds_the_edits() {
    std::vector<std::string> lines;
    std::istringstream in(read_file(rig.data_file()));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (line.empty() || !app::is_value_line(line))
        return false;
      lines.push_back(line);
    }
    return lines == edits();
  }

  // Runs one operation; whether it stayed within its transactions' attempts and time-outs, with
  // room for the pumps and ticks around them.
  template <typename Operation>
  bool within_time_outs(Operation operation, int transactions) {
    using namespace std::chrono_literals;
    const auto started = rig.services.clock().now();
    operation();
    const auto took = rig.services.clock().now() - started;
    const auto per_attempt = std::chrono::milliseconds(settings_.timeout_ms) + 20ms;
    return took <= transactions * settings_.attempts * per_attempt + 200ms;
  }

  std::string typed_price() {
    std::uniform_int_distribution<int> digit(0, 9);
    return std::to_string(digit(random_)) + "." + std::to_string(digit(random_)) +
           std::to_string(digit(random_));
  }

  SoakSettings settings_;
  std::mt19937 random_{7};
};

}  // namespace tablo::testing
