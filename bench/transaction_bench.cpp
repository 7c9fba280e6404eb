// One "READ=" transaction against the virtual tablo paced at 9600 baud, repeated: the median wall
// time against the wire time of the bytes exchanged, and the processor time this side used while
// it waited. Then the processor time of a wait that ends by its time-out, with a silent tablo and
// with an unplugged one.
//
// Usage: transaction_bench [repetitions] [tablo delay in ms]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/posix/posix_serial_ports.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kBaud = 9600;
constexpr int kBitsPerByte = 10;  // start, 8 data, stop

Milliseconds processor_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Milliseconds wire_time(std::size_t bytes) {
  return Milliseconds(1000.0 * static_cast<double>(bytes * kBitsPerByte) / kBaud);
}

struct Sample {
  Milliseconds wall;
  Milliseconds processor;
};

// Runs one command and measures it.
Sample measure(tablo::testing::LinkRig& rig, const std::string& command) {
  const auto wall_start = std::chrono::steady_clock::now();
  const auto processor_start = processor_time();
  rig.run(command);
  return {std::chrono::steady_clock::now() - wall_start, processor_time() - processor_start};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void report_wait(const char* what, const Sample& sample) {
  std::printf("%-34s wall %7.1f ms  cpu %6.1f ms  (%.1f%% of one core)\n", what,
              sample.wall.count(), sample.processor.count(),
              100.0 * sample.processor.count() / sample.wall.count());
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 20;
  const int delay_ms = argc > 2 ? std::atoi(argv[2]) : 0;

  tablo::testing::ProgramDir dir;
  std::filesystem::create_directories(dir.ports());
  const std::string link = (dir.ports() / "COM5").string();
  tablo::controls::testing::VirtualServices services;
  services.follow_real_time();
  tablo::link::PosixSerialPorts ports(dir.path());
  tablo::testing::LinkRig rig(ports, services);

  {
    tablo::testing::SimProcess tablo(
        {"--link", link, "--baud", std::to_string(kBaud), "--delay", std::to_string(delay_ms)});
    rig.handle = tablo::link::Open_Port(ports, "COM5", std::to_string(kBaud), "None");
    std::vector<double> walls, ratios, processor_shares;
    std::size_t bytes = 0;
    for (int i = 0; i < repetitions; ++i) {
      const Sample sample = measure(rig, "READ=");
      if (!rig.link.Outcome.DataReply) {
        std::fprintf(stderr, "READ= did not get its reply\n");
        return 1;
      }
      bytes = rig.link.Command_Text.size() + rig.link.Reply_Line.size() + 2;
      const Milliseconds budget = wire_time(bytes) + Milliseconds(delay_ms);
      walls.push_back(sample.wall.count());
      ratios.push_back(sample.wall.count() / budget.count());
      processor_shares.push_back(100.0 * sample.processor.count() / sample.wall.count());
    }
    const double wire = wire_time(bytes).count();
    std::printf("READ= at %d baud, %d repetitions, tablo delay %d ms\n", kBaud, repetitions,
                delay_ms);
    std::printf("  bytes exchanged                  %zu\n", bytes);
    std::printf("  wire time                        %.1f ms\n", wire);
    std::printf("  median wall time                 %.1f ms\n", median(walls));
    std::printf("  median wall / (wire + delay)     %.3f   (target below 1.10)\n", median(ratios));
    std::printf("  median cpu while waiting         %.1f%% of one core   (target below 10%%)\n",
                median(processor_shares));
  }

  rig.settings.timeout_ms = 1000;
  {
    tablo::testing::SimProcess tablo({"--link", link, "--silent"});
    tablo::link::Close_Port(ports, rig.handle);
    rig.handle = tablo::link::Open_Port(ports, "COM5", "9600", "None");
    report_wait("time-out wait, silent tablo", measure(rig, "WHO="));
    tablo.kill();
    report_wait("time-out wait, unplugged adapter", measure(rig, "WHO="));
  }
  return 0;
}
