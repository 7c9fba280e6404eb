// Hundreds of the operator's read-and-write cycles against a tablo that spoils answers at random:
// nothing false is ever reported, no value is ever lost, no cycle outlasts its time-outs and the
// program's memory stays flat.

#include "tests/soak/write_cycle_soak.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tablo::testing {
namespace {

constexpr int kDefaultCycles = 500;
// A live heap that grows more than this once the protocol log is full has a leak.
constexpr std::size_t kHeapGrowthLimit = 1 << 20;

int cycles_to_run() {
  const char* text = std::getenv("TABLO_SOAK_CYCLES");
  const int cycles = text != nullptr ? std::atoi(text) : 0;
  return cycles > 0 ? cycles : kDefaultCycles;
}

TEST(WriteCycleSoakTest, NothingFalseNothingLostNothingHungUnderRandomFaults) {
  WriteCycleSoak soak(SoakSettings{});
  const SoakFigures figures = soak.run(cycles_to_run());
  std::printf("cycles %d, faults injected %llu, Sent OK %d, heap growth %zu bytes\n",
              figures.cycles, static_cast<unsigned long long>(soak.tablo.total_faults_injected()),
              figures.sent_ok, figures.heap_growth);
  EXPECT_EQ(figures.false_sent_ok, 0);
  EXPECT_EQ(figures.lost_values, 0);
  EXPECT_EQ(figures.overlong_cycles, 0);
  EXPECT_TRUE(figures.warmed_up) << "too few cycles to fill the protocol log";
  EXPECT_LT(figures.heap_growth, kHeapGrowthLimit);
  // The faults did happen, of every kind, and most cycles still got through.
  for (std::size_t kind = 0; kind < sim::kFaultKinds; ++kind)
    EXPECT_GT(soak.tablo.faults_injected()[kind], 0u) << sim::fault_name(sim::Fault(kind));
  EXPECT_GT(figures.sent_ok, figures.cycles / 2);
}

}  // namespace
}  // namespace tablo::testing
