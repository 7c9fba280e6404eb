// The settings dialog's port search over COM3..COM256 on POSIX ports, repeated: the median wall
// time when no name opens, and when one silent port opens and so costs a full time-out.
//
// Usage: discovery_bench [repetitions]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "controls/testing/virtual_services.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr Milliseconds kEmptySweepTarget = 100ms;
constexpr std::chrono::milliseconds kSilentPortTimeout = 500ms;
// A silent port costs half a second a sweep; a few sweeps give a stable median.
constexpr int kMaxSilentSweeps = 5;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One search; false when it did not end with the ports the caller expected to open.
bool sweep(tablo::app::Program& program, const std::vector<std::string>& expected_ports,
           std::vector<double>& walls) {
  const auto start = std::chrono::steady_clock::now();
  program.settings_dialog.discover_tablo();
  walls.push_back(Milliseconds(std::chrono::steady_clock::now() - start).count());
  return program.settings_dialog.port_box.items() == expected_ports &&
         !program.main_window.transport_present;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

  tablo::testing::ProgramDir dir;
  tablo::testing::ProgramDir no_devices;  // no serial adapter of this machine takes part
  std::filesystem::create_directories(dir.ports());
  tablo::controls::testing::VirtualServices services;
  services.follow_real_time();
  tablo::link::PosixSerialPorts ports(dir.path(), no_devices.path());
  tablo::app::Program program(services, ports, dir.path() / "tablo-uploader");
  // The program after start-up, without the start-up's work running inside the search's pumps.
  program.main_window.start_up_timer.set_enabled(false);
  program.main_window.starting_up = false;
  program.settings_dialog.checksums_check.set_checked(true);
  program.main_window.link_settings.timeout_ms = static_cast<int>(kSilentPortTimeout.count());

  std::vector<double> empty_walls;
  for (int i = 0; i < repetitions; ++i) {
    if (!sweep(program, {}, empty_walls)) {
      std::fprintf(stderr, "a port opened although none is there\n");
      return 1;
    }
  }

  std::vector<double> silent_walls;
  {
    tablo::testing::SimProcess silent({"--link", (dir.ports() / "COM3").string(), "--silent"});
    for (int i = 0; i < std::min(repetitions, kMaxSilentSweeps); ++i) {
      if (!sweep(program, {"COM3"}, silent_walls)) {
        std::fprintf(stderr, "the silent port on COM3 was not the one port found\n");
        return 1;
      }
    }
  }

  const double empty = median(empty_walls);
  const double with_silent = median(silent_walls);
  const double timeout = static_cast<double>(kSilentPortTimeout.count());
  std::printf("Port search COM3..COM256, median wall time\n");
  std::printf("  no port opens      %3zu sweeps  %8.2f ms   (target under %.0f ms)\n",
              empty_walls.size(), empty, kEmptySweepTarget.count());
  std::printf(
      "  one silent port    %3zu sweeps  %8.2f ms   (its time-out %.0f ms; %.2f ms beyond)\n",
      silent_walls.size(), with_silent, timeout, with_silent - timeout);
  return 0;
}
