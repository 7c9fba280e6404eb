// The operator's read-and-write cycle, 10,000 times by default, against a tablo that spoils 1 % of
// its answers at random: prints how many cycles ran, the faults injected by kind, any false
// "Sent OK" and any lost value (both must be 0), and the process's peak memory.
//
// Usage: soak_bench [cycles] [fault rate] [seed]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/soak/write_cycle_soak.h"

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
  tablo::testing::SoakSettings settings;
  settings.fault_rate = argc > 2 ? std::atof(argv[2]) : 0.01;
  if (argc > 3)
    settings.seed = std::strtoull(argv[3], nullptr, 10);

  const auto started = std::chrono::steady_clock::now();
  tablo::testing::WriteCycleSoak soak(settings);
  const tablo::testing::SoakFigures figures = soak.run(cycles);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("write cycles                %d   (fault rate %.3f, seed %llu)\n", figures.cycles,
              settings.fault_rate, static_cast<unsigned long long>(settings.seed));
  std::printf("faults injected             %llu\n",
              static_cast<unsigned long long>(soak.tablo.total_faults_injected()));
  for (std::size_t kind = 0; kind < tablo::sim::kFaultKinds; ++kind) {
    std::printf("  %-25s %llu\n", tablo::sim::fault_name(static_cast<tablo::sim::Fault>(kind)),
                static_cast<unsigned long long>(soak.tablo.faults_injected()[kind]));
  }
  std::printf("Sent OK                     %d\n", figures.sent_ok);
  std::printf("false Sent OK               %d   (must be 0)\n", figures.false_sent_ok);
  std::printf("lost values                 %d   (must be 0)\n", figures.lost_values);
  std::printf("cycles past their time-outs %d   (must be 0)\n", figures.overlong_cycles);
  std::printf("heap growth once warm       %zu bytes\n", figures.heap_growth);
  std::printf("peak memory (max RSS)       %ld KiB\n", usage.ru_maxrss);
  std::printf("wall time                   %.1f s\n", took.count());
  return 0;
}
