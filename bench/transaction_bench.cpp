// One "READ=" transaction against the virtual tablo paced at 9600 baud, repeated: the median wall
// time against the wire time of the bytes exchanged, and the processor time this side used while
// it waited. Then the processor time of a wait that ends by its time-out, with a silent tablo and
// with an unplugged one, beside what bare wake-ups as frequent as the time-out timer's cost on this
// machine. Everything runs on the real Qt services, as the program does. The whole write cycle is
// upload_bench's.
//
// Usage: transaction_bench [repetitions] [tablo delay in ms]

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"
#include "ui/qt_services.h"

namespace {

using tablo::bench::Milliseconds;
using tablo::bench::Sample;

Sample run(tablo::testing::LinkRig& rig, const std::string& command) {
  return tablo::bench::measure([&] { rig.run(command); });
}

// What waking up costs on this machine, whatever the program does when awake: a second of
// sleeping in poll() 10 ms at a time, as often as the time-out timer wakes a waiting transaction.
Sample bare_wakes() {
  return tablo::bench::measure([] {
    for (int wake = 0; wake < 100; ++wake)
      poll(nullptr, 0, 10);
  });
}

// A time-out takes a second; a few of them give a steadier figure than one.
constexpr int kTimeOutRuns = 3;

// The run whose processor share is the median.
Sample median_run(tablo::testing::LinkRig& rig, const std::string& command) {
  std::vector<Sample> samples;
  for (int i = 0; i < kTimeOutRuns; ++i)
    samples.push_back(run(rig, command));
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
    return a.processor_share() < b.processor_share();
  });
  return samples[samples.size() / 2];
}

void report_wait(const char* what, const Sample& sample) {
  std::printf("%-34s wall %7.1f ms  cpu %6.1f ms  (%.2f%% of one core; median of %d)\n", what,
              sample.wall.count(), sample.processor.count(), sample.processor_share(),
              kTimeOutRuns);
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int delay_ms = argc > 2 ? std::atoi(argv[2]) : 0;
  const auto application = tablo::bench::make_application(argc, argv);

  tablo::testing::ProgramDir dir;
  std::filesystem::create_directories(dir.ports());
  const std::string link = (dir.ports() / "COM5").string();
  tablo::ui::QtServices services("Transaction bench");
  tablo::link::PosixSerialPorts ports(dir.path());
  tablo::testing::LinkRig rig(ports, services);
  const std::string baud = std::to_string(tablo::bench::kBaud);

  {
    tablo::testing::SimProcess tablo(
        {"--link", link, "--baud", baud, "--delay", std::to_string(delay_ms)});
    rig.handle = tablo::link::open_port(ports, "COM5", baud, "None");
    std::vector<double> walls, ratios, processor_shares;
    std::size_t bytes = 0;
    for (int i = 0; i < repetitions; ++i) {
      const Sample sample = run(rig, "READ=");
      if (rig.last.outcome != tablo::link::ReplyOutcome::DataReply) {
        std::fprintf(stderr, "READ= did not get its reply\n");
        return 1;
      }
      bytes = rig.observer.commands.back().size() + rig.last.reply_line.size() + 2;
      const Milliseconds budget = tablo::bench::wire_time(bytes) + Milliseconds(delay_ms);
      walls.push_back(sample.wall.count());
      ratios.push_back(sample.wall.count() / budget.count());
      processor_shares.push_back(sample.processor_share());
    }
    std::printf("READ= at %s baud, %d repetitions, tablo delay %d ms, real Qt services\n",
                baud.c_str(), repetitions, delay_ms);
    std::printf("  bytes exchanged                  %zu\n", bytes);
    std::printf("  wire time                        %.1f ms\n",
                tablo::bench::wire_time(bytes).count());
    std::printf("  median wall time                 %.1f ms\n", tablo::bench::median(walls));
    std::printf("  median wall / (wire + delay)     %.3f   (target below 1.10)\n",
                tablo::bench::median(ratios));
    std::printf("  median cpu while waiting         %.2f%% of one core   (target below 1%%)\n",
                tablo::bench::median(processor_shares));
  }

  rig.settings.timeout_ms = 1000;
  {
    tablo::testing::SimProcess tablo({"--link", link, "--silent"});
    tablo::link::close_port(ports, rig.handle);
    rig.handle = tablo::link::open_port(ports, "COM5", baud, "None");
    report_wait("time-out wait, silent tablo", median_run(rig, "WHO="));
    tablo.kill();
    report_wait("time-out wait, unplugged adapter", median_run(rig, "WHO="));
  }
  const Sample floor = bare_wakes();
  std::printf("%-34s wall %7.1f ms  cpu %6.1f ms  (%.2f%% of one core; the floor)\n",
              "for scale: 100 bare wakes from poll", floor.wall.count(), floor.processor.count(),
              floor.processor_share());
  return 0;
}
