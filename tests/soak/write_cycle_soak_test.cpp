// Hundreds of the operator's cycles (read the tablo, type new prices, write them) against a tablo
// that spoils answers at random: nothing false is ever reported, no value is ever lost, no cycle
// outlasts its time-outs and the program's memory stays flat.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_file.h"
#include "tests/support/file_helpers.h"
#include "tests/support/live_heap.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using namespace std::chrono_literals;

constexpr int kDefaultCycles = 500;
constexpr double kFaultRate = 0.05;
constexpr int kAttempts = 2;
constexpr int kTimeoutMs = 500;
// A read is two transactions (discovery's identification and the read), a write four.
constexpr int kTransactionsPerCycle = 6;
// What may pass besides the transactions' waits: the pumps around them and the timers' ticks.
constexpr auto kCycleSlack = 200ms;
// A live heap that grows more than this over the run has a leak, not a cap.
constexpr std::size_t kHeapGrowthLimit = 1 << 20;

int cycles_to_run() {
  const char* text = std::getenv("TABLO_SOAK_CYCLES");
  const int cycles = text != nullptr ? std::atoi(text) : 0;
  return cycles > 0 ? cycles : kDefaultCycles;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct SoakFigures {
  int cycles = 0;
  int sent_ok = 0;
  int false_sent_ok = 0;
  int lost_values = 0;
  int overlong_cycles = 0;
};

class WriteCycleSoak : public ::testing::Test {
 protected:
  WriteCycleSoak() {
    sim::Behaviour behaviour;
    behaviour.fault_rate = kFaultRate;
    behaviour.fault_seed = 20261212;
    tablo.behaviour() = behaviour;
    rig.ports.attach("COM3", tablo);
    tablo::testing::write_file(rig.data_file(), "");
    rig.start_up();
    main().Link_Settings.attempts = kAttempts;
    main().Link_Settings.timeout_ms = kTimeoutMs;
    for (controls::CheckBox* check : main().row_checks)
      check->set_checked(true);
  }

  TForm1& main() { return rig->Form1; }

  std::vector<std::string> edits() {
    std::vector<std::string> texts;
    for (const controls::Edit* edit : main().row_edits)
      texts.push_back(edit->text());
    return texts;
  }

  // The data file is ten value lines, and they are what the edits show.
  bool data_file_holds_the_edits() {
    const std::vector<std::string> lines = lines_of(tablo::testing::read_file(rig.data_file()));
    if (lines.size() != 10)
      return false;
    for (const std::string& line : lines) {
      if (line.empty() || !Is_Value_Line(line))
        return false;
    }
    return lines == edits();
  }

  // Runs one operation and tells whether it stayed within its transactions' time-outs.
  template <typename Operation>
  bool within_time_outs(Operation operation, int transactions) {
    const auto started = rig.services.clock().now();
    operation();
    const auto took = rig.services.clock().now() - started;
    const auto per_attempt = std::chrono::milliseconds(kTimeoutMs) + 20ms;
    return took <= transactions * kAttempts * per_attempt + kCycleSlack;
  }

  std::string typed_price() {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text = std::to_string(digit(random)) + "." + std::to_string(digit(random)) +
                       std::to_string(digit(random));
    return text;
  }

  SoakFigures run(int cycles) {
    SoakFigures figures;
    std::size_t heap_after_warm_up = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
      figures.cycles = cycle;
      // The operator reads the tablo first.
      if (!within_time_outs([this] { main().Read_Data(); }, 2))
        ++figures.overlong_cycles;
      if (!data_file_holds_the_edits())
        ++figures.lost_values;

      // New prices, typed.
      std::vector<std::string> typed;
      for (int slot = 1; slot <= 10; ++slot) {
        typed.push_back(typed_price());
        main().row_edits[static_cast<std::size_t>(slot - 1)]->set_text(typed.back());
      }
      if (!within_time_outs([this] { main().Send_Data(); }, kTransactionsPerCycle - 2))
        ++figures.overlong_cycles;

      if (main().StatusBar1.panel_text(0) == "Sent OK") {
        ++figures.sent_ok;
        std::string held;
        for (const std::string& value : tablo.values())
          held += value;
        if (held != main().Expected_Text || main().Expected_Text.empty())
          ++figures.false_sent_ok;
      }
      if (edits() != typed || !data_file_holds_the_edits())
        ++figures.lost_values;

      // Only the program's own state may stay behind between cycles.
      tablo.forget_received_lines();
      rig.services.modal_windows.clear();
      rig.services.error_boxes.clear();
      rig.services.standard_errors.clear();
      // Warm once the protocol log has reached its cap: from then on nothing may grow.
      if (heap_after_warm_up == 0 &&
          rig->Form2.Memo3.lines().size() >= controls::Memo::kDefaultLineCap)
        heap_after_warm_up = tablo::testing::live_heap_bytes();
    }
    const std::size_t heap_at_end = tablo::testing::live_heap_bytes();
    warmed_up = heap_after_warm_up != 0;
    heap_growth = heap_at_end - std::min(heap_after_warm_up, heap_at_end);
    return figures;
  }

  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
  std::mt19937 random{7};
  std::size_t heap_growth = 0;
  bool warmed_up = false;
};

TEST_F(WriteCycleSoak, NothingFalseNothingLostNothingHungUnderRandomFaults) {
  const SoakFigures figures = run(cycles_to_run());
  std::printf(
      "cycles %d, faults injected %llu, Sent OK %d, false Sent OK %d, lost values %d, "
      "heap growth %zu bytes\n",
      figures.cycles, static_cast<unsigned long long>(tablo.total_faults_injected()),
      figures.sent_ok, figures.false_sent_ok, figures.lost_values, heap_growth);
  for (std::size_t kind = 0; kind < sim::kFaultKinds; ++kind) {
    std::printf("  %-16s %llu\n", sim::fault_name(static_cast<sim::Fault>(kind)),
                static_cast<unsigned long long>(tablo.faults_injected()[kind]));
  }
  EXPECT_EQ(figures.false_sent_ok, 0);
  EXPECT_EQ(figures.lost_values, 0);
  EXPECT_EQ(figures.overlong_cycles, 0);
  EXPECT_TRUE(warmed_up) << "too few cycles to fill the protocol log";
  EXPECT_LT(heap_growth, kHeapGrowthLimit);
  // The faults did happen, and most cycles still got through.
  EXPECT_GT(tablo.total_faults_injected(), 0u);
  EXPECT_GT(figures.sent_ok, figures.cycles / 2);
}

}  // namespace
}  // namespace tablo::app
