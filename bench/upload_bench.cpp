// The whole write cycle of the real program: MainWindow::write_prices() through app::Program, on
// the real Qt services and POSIX ports, against the virtual tablo on a pseudo-terminal paced at
// 9600 baud. Per run: the wall time against the wire time of every line that crossed the line,
// both ways (counted from the tablo's log, so whatever commands the upload sends are counted), and
// the share of one core the program used: while it waited for a reply to begin, while a reply came
// in byte by byte, and over the whole cycle. Run once with the services alone and once with the
// windows bound to Qt widgets and drawn, as the program draws them. Beside each waiting phase: how
// often the program slept in it, and what a process that only sleeps as often costs this machine.
//
// Usage: upload_bench [repetitions]

#include <poll.h>

#include <QTimer>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/program.h"
#include "bench/bench_support.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

namespace {

using namespace std::chrono_literals;
using tablo::bench::Milliseconds;

// The tablo logs a line once its last byte has crossed; this long is plenty for the last one.
constexpr auto kLogSettleWait = 2s;

// What one run put on the wire, from the tablo's log.
struct Wire {
  int commands = 0;  // lines the tablo received
  int replies = 0;   // lines it sent
  std::size_t bytes = 0;
  std::vector<std::string> lines;
};

// The bytes of one logged line: "\xNN" stands for one byte; CR LF ends every line.
std::size_t line_bytes(std::string_view text) {
  std::size_t bytes = 2;
  for (std::size_t i = 0; i < text.size(); ++i, ++bytes) {
    if (text.substr(i).starts_with("\\x") && i + 4 <= text.size())
      i += 3;
  }
  return bytes;
}

Wire parse_log(const std::string& text) {
  Wire wire;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 2 || line[1] != ' ')
      continue;
    (line[0] == '<' ? wire.commands : wire.replies) += 1;
    wire.bytes += line_bytes(std::string_view(line).substr(2));
    wire.lines.push_back(line);
  }
  return wire;
}

// The log from `offset` on, once every command in it has its reply.
Wire settled_log(const std::filesystem::path& log, std::size_t offset) {
  const auto deadline = std::chrono::steady_clock::now() + kLogSettleWait;
  for (;;) {
    const std::string text = tablo::testing::read_file(log);
    const std::string region = text.size() > offset ? text.substr(offset) : std::string();
    Wire wire = parse_log(region);
    const bool whole = region.empty() || region.back() == '\n';
    if ((whole && wire.commands > 0 && wire.commands == wire.replies) ||
        std::chrono::steady_clock::now() > deadline) {
      return wire;
    }
    std::this_thread::sleep_for(2ms);
  }
}

enum Phase {
  kWorking,    // the program's own work between commands
  kSending,    // writing a command
  kWaiting,    // the command is out, no byte of the reply yet
  kReceiving,  // a reply line is coming in
  kPhases,
};

// The real ports, with the wall and processor time of each phase of the exchanges noted at the
// moments the phase changes (never per byte).
class MeteredPorts : public tablo::link::SerialPorts {
 public:
  explicit MeteredPorts(tablo::link::SerialPorts& ports) : ports_(ports) {}

  tablo::link::PortHandle open(std::string_view name, std::uint32_t baud,
                               tablo::link::Parity parity) override {
    return ports_.open(name, baud, parity);
  }
  void close(tablo::link::PortHandle handle) override { ports_.close(handle); }
  void purge_transmit(tablo::link::PortHandle handle) override { ports_.purge_transmit(handle); }
  void purge_receive(tablo::link::PortHandle handle) override { ports_.purge_receive(handle); }
  bool write_byte(tablo::link::PortHandle handle, std::uint8_t byte) override {
    if (phase_ != kSending)
      enter(kSending);
    const bool written = ports_.write_byte(handle, byte);
    // A command line ends with its LF; from then on the reply is awaited.
    if (byte == '\n')
      enter(kWaiting);
    return written;
  }
  std::optional<std::uint8_t> read_byte(tablo::link::PortHandle handle) override {
    const auto byte = ports_.read_byte(handle);
    if (byte && phase_ == kWaiting)
      enter(kReceiving);
    if (byte == '\n' && phase_ == kReceiving)
      enter(kWorking);
    return byte;
  }
  tablo::link::InputWatch input_watch(tablo::link::PortHandle handle) const override {
    return ports_.input_watch(handle);
  }

  void start() {
    wall_ = {};
    processor_ = {};
    sleeps_ = {};
    phase_ = kWorking;
    since_ = {std::chrono::steady_clock::now(), tablo::bench::processor_time()};
    sleeps_since_ = tablo::bench::sleeps();
  }
  void stop() { enter(kWorking); }

  std::array<Milliseconds, kPhases> wall_{};
  std::array<Milliseconds, kPhases> processor_{};
  std::array<long, kPhases> sleeps_{};

 private:
  void enter(Phase phase) {
    const auto now = std::chrono::steady_clock::now();
    const auto processor = tablo::bench::processor_time();
    wall_[phase_] += now - since_.first;
    processor_[phase_] += processor - since_.second;
    since_ = {now, processor};
    const long sleeps = tablo::bench::sleeps();
    sleeps_[phase_] += sleeps - sleeps_since_;
    sleeps_since_ = sleeps;
    phase_ = phase;
  }

  tablo::link::SerialPorts& ports_;
  Phase phase_ = kWorking;
  std::pair<std::chrono::steady_clock::time_point, Milliseconds> since_;
  long sleeps_since_ = 0;
};

struct Totals {
  std::vector<double> walls, ratios, shares;
  std::array<Milliseconds, kPhases> wall{};
  std::array<Milliseconds, kPhases> processor{};
  std::array<long, kPhases> sleeps{};
  Wire first;
};

// What a section is held to; a whole-cycle share of 0 has no target.
struct Targets {
  double wall_per_wire = 0.0;
  double waiting_share = 0.0;
  double whole_share = 0.0;
};

// What sleeping alone costs this machine: the processor share of a process that does nothing but
// sleep `sleeps` times over `wall`, each sleep as long. On a virtual machine every wake-up is
// charged far more than the work it brings, so this is the floor under any phase's figure.
double sleeping_share(Milliseconds wall, double sleeps) {
  if (sleeps < 1.0)
    return 0.0;
  const auto each = std::chrono::duration_cast<std::chrono::nanoseconds>(wall / sleeps);
  const timespec timeout{.tv_sec = static_cast<time_t>(each.count() / 1'000'000'000),
                         .tv_nsec = static_cast<long>(each.count() % 1'000'000'000)};
  // About a second of it, for a steady figure.
  const auto count = std::max(static_cast<long>(1s / each), 1L);
  const tablo::bench::Sample sample = tablo::bench::measure([&] {
    for (long i = 0; i < count; ++i)
      ppoll(nullptr, 0, &timeout, nullptr);
  });
  return sample.processor_share();
}

void report(const char* what, const Totals& totals, const std::string& status,
            const Targets& targets) {
  const auto share = [&](Phase phase) {
    return 100.0 * totals.processor[phase].count() / totals.wall[phase].count();
  };
  const std::size_t runs = totals.walls.size();
  const auto per_run = [&](Phase phase) {
    return static_cast<double>(totals.sleeps[phase]) / static_cast<double>(runs);
  };
  const auto floor = [&](Phase phase) {
    return sleeping_share(totals.wall[phase] / static_cast<double>(runs), per_run(phase));
  };
  std::printf("%s, %zu runs\n", what, runs);
  std::printf("  status after the upload          \"%s\"\n", status.c_str());
  std::printf("  bytes exchanged                  %zu in %d lines\n", totals.first.bytes,
              totals.first.commands + totals.first.replies);
  std::printf("  wire time                        %.1f ms\n",
              tablo::bench::wire_time(totals.first.bytes).count());
  std::printf("  median wall time                 %.1f ms\n", tablo::bench::median(totals.walls));
  std::printf("  median wall / wire               %.3f   (target at most %.2f)\n",
              tablo::bench::median(totals.ratios), targets.wall_per_wire);
  std::printf(
      "  cpu while waiting for replies    %.2f%% of one core   (target at most %g%%; %.1f ms "
      "a run, %.0f sleeps; sleeping alone as often: %.2f%%)\n",
      share(kWaiting), targets.waiting_share,
      totals.wall[kWaiting].count() / static_cast<double>(runs), per_run(kWaiting),
      floor(kWaiting));
  std::printf(
      "  cpu while replies come in        %.2f%% of one core   (%.1f ms a run, %.0f sleeps; "
      "sleeping alone as often: %.2f%%)\n",
      share(kReceiving), totals.wall[kReceiving].count() / static_cast<double>(runs),
      per_run(kReceiving), floor(kReceiving));
  std::printf(
      "  cpu in the program's own work    %.2f%% of one core   (%.1f ms a run, %.0f sleeps)\n",
      share(kWorking), totals.wall[kWorking].count() / static_cast<double>(runs),
      per_run(kWorking));
  std::printf("  median cpu over the whole cycle  %.2f%% of one core",
              tablo::bench::median(totals.shares));
  if (targets.whole_share > 0.0)
    std::printf("   (target at most %g%%)", targets.whole_share);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const auto application = tablo::bench::make_application(argc, argv);

  tablo::testing::ProgramDir dir;
  tablo::testing::ProgramDir no_devices;  // no serial adapter of this machine takes part
  std::filesystem::create_directories(dir.ports());
  const std::filesystem::path log = dir.path() / "wire.log";
  tablo::testing::SimProcess tablo({"--link", (dir.ports() / "COM3").string(), "--baud",
                                    std::to_string(tablo::bench::kBaud), "--log", log.string()});

  tablo::ui::QtServices services(tablo::app::MainWindow::kApplicationTitle);
  std::vector<std::string> boxes;
  services.set_error_box(
      [&boxes](const QString&, const QString& text) { boxes.push_back(text.toStdString()); });
  tablo::link::PosixSerialPorts posix_ports(dir.path(), no_devices.path());
  MeteredPorts ports(posix_ports);
  tablo::app::Program program(services, ports, dir.path() / "tablo-uploader");
  tablo::app::MainWindow& main_window = program.main_window;
  // The program after start-up, without the start-up's work running inside the upload's pumps.
  main_window.start_up_timer.set_enabled(false);
  main_window.starting_up = false;
  program.settings_dialog.checksums_check.set_checked(true);
  for (int slot = 1; slot <= 10; ++slot) {
    main_window.price_rows[slot - 1].check.set_checked(true);
    main_window.price_rows[slot - 1].edit.set_text(std::to_string(slot) + ".2345");
  }
  std::vector<tablo::controls::Window*> windows{&program.main_window,      &program.settings_dialog,
                                                &program.connection_error, &program.sending_error,
                                                &program.reading_error,    &program.test_dialog,
                                                &program.tablo_type,       &program.auto_controls};

  // A notice that opens is noted and closed, since nobody is there to press its button.
  std::vector<std::string> notices;
  std::vector<std::pair<tablo::controls::Window*, int>> observers;
  for (tablo::controls::Window* window : windows) {
    if (window == &main_window)
      continue;
    observers.emplace_back(window, window->add_observer([window, &notices] {
      if (!window->visible())
        return;
      notices.push_back(window->caption());
      QTimer::singleShot(0, [window] { window->hide(); });
    }));
  }

  const auto cycles = [&](Totals& totals) {
    for (int i = 0; i < repetitions; ++i) {
      const auto offset = static_cast<std::size_t>(std::filesystem::file_size(log));
      ports.start();
      const tablo::bench::Sample sample =
          tablo::bench::measure([&] { services.run_guarded([&] { main_window.write_prices(); }); });
      ports.stop();
      const Wire wire = settled_log(log, offset);
      if (!notices.empty() || !boxes.empty() || wire.commands == 0 ||
          wire.commands != wire.replies) {
        std::fprintf(stderr, "run %d did not go through: status \"%s\", %d commands, %d replies\n",
                     i + 1, main_window.status_bar.panel_text(0).c_str(), wire.commands,
                     wire.replies);
        for (const std::string& notice : notices)
          std::fprintf(stderr, "  notice: %s\n", notice.c_str());
        for (const std::string& box : boxes)
          std::fprintf(stderr, "  box: %s\n", box.c_str());
        return false;
      }
      if (i == 0)
        totals.first = wire;
      totals.walls.push_back(sample.wall.count());
      totals.ratios.push_back(sample.wall.count() / tablo::bench::wire_time(wire.bytes).count());
      totals.shares.push_back(sample.processor_share());
      for (int phase = 0; phase < kPhases; ++phase) {
        totals.wall[phase] += ports.wall_[phase];
        totals.processor[phase] += ports.processor_[phase];
        totals.sleeps[phase] += ports.sleeps_[phase];
      }
    }
    return true;
  };

  Totals bare;
  if (!cycles(bare))
    return 1;
  Totals drawn;
  {
    std::list<tablo::ui::WindowBinding> bindings;
    for (tablo::controls::Window* window : windows)
      bindings.emplace_back(*window, services);
    services.run_guarded([&main_window] { main_window.show(); });
    if (!cycles(drawn))
      return 1;
    main_window.hide();
  }
  for (const auto& [window, observer] : observers)
    window->remove_observer(observer);

  std::printf("Write cycle (write_prices) at %d baud on the real Qt services\n",
              tablo::bench::kBaud);
  std::printf("  on the wire:\n");
  for (const std::string& line : bare.first.lines)
    std::printf("    %s\n", line.size() > 72 ? (line.substr(0, 69) + "...").c_str() : line.c_str());
  const std::string status = main_window.status_bar.panel_text(0);
  report("Services alone, no window drawn", bare, status,
         {.wall_per_wire = 1.05, .waiting_share = 1.0});
  report("Windows bound and drawn (offscreen)", drawn, status,
         {.wall_per_wire = 1.01, .waiting_share = 2.0, .whole_share = 4.0});
  return 0;
}
