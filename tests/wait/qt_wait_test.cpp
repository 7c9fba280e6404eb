// The Qt services' wait for input, and transactions over a real pseudo-terminal to the virtual
// tablo on the real Qt services, as the program runs them (offscreen platform).

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/link_rig.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"
#include "ui/qt_services.h"

namespace tablo::ui {
namespace {

using namespace std::chrono_literals;

// A wait that never ends would hang the run; this ends it instead.
class Watchdog {
 public:
  Watchdog() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      std::fputs("a wait did not end\n", stderr);
      std::abort();
    });
    timer_.start(10000);
  }

 private:
  QTimer timer_;
};

class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0)
      throw std::runtime_error("no pipe");
  }
  ~Pipe() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return ends_[0]; }
  void put() const {
    const char byte = 'x';
    if (::write(ends_[1], &byte, 1) != 1)
      throw std::runtime_error("pipe write failed");
  }
  bool take() const {
    char byte = 0;
    return ::read(ends_[0], &byte, 1) == 1;
  }

 private:
  int ends_[2] = {-1, -1};
};

TEST(QtServicesWait, InputEndsTheWaitWhetherItWasThereOrCameLater) {
  QtServices services("Test");
  Pipe pipe;
  const Watchdog watchdog;

  pipe.put();
  EXPECT_TRUE(services.wait_for_input(pipe.read_end()));
  EXPECT_TRUE(pipe.take());

  QTimer::singleShot(20, [&pipe] { pipe.put(); });
  int waits = 1;
  while (!services.wait_for_input(pipe.read_end()))
    ++waits;
  EXPECT_TRUE(pipe.take());
  // The timer's own message may end a wait before the input does; a wait that spun instead of
  // sleeping would come round thousands of times.
  EXPECT_LE(waits, 10);
}

TEST(QtServicesWait, WithoutInputOnlyMessagesEndTheSleep) {
  QtServices services("Test");
  Pipe pipe;
  const Watchdog watchdog;
  for (const int descriptor : {pipe.read_end(), -1}) {
    SCOPED_TRACE(descriptor);
    int ticks = 0;
    controls::Timer timer(services, 5ms, true);
    timer.on_tick = [&ticks] { ++ticks; };
    int waits = 0;
    while (ticks < 4) {
      EXPECT_FALSE(services.wait_for_input(descriptor));
      ++waits;
    }
    // A wait that spun instead of sleeping would come round thousands of times in 20 ms.
    EXPECT_LE(waits, 40);
  }
}

TEST(QtServicesWait, ADialogRunDuringTheWaitDoesNotSpinOnInputNobodyReads) {
  QtServices services("Test");
  Pipe pipe;
  const Watchdog watchdog;
  int dialog_wakes = 0;
  QTimer::singleShot(10, [&] {
    pipe.put();
    QEventLoop dialog;
    const auto counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         [&dialog_wakes] { ++dialog_wakes; });
    QTimer::singleShot(50, &dialog, &QEventLoop::quit);
    dialog.exec();
    QObject::disconnect(counting);
  });

  bool readable = false;
  for (int waits = 0; waits < 10 && !readable; ++waits)
    readable = services.wait_for_input(pipe.read_end());
  EXPECT_TRUE(readable);
  EXPECT_LT(dialog_wakes, 100);
}

// The notifier stays on from one wait to the next; input that comes after the last wait, which
// nobody reads, must not make the loops that run next spin, nor end a wait on another descriptor.
TEST(QtServicesWait, InputAfterTheLastWaitSpinsNoLoopAndEndsNoOtherWait) {
  QtServices services("Test");
  Pipe first;
  Pipe second;
  const Watchdog watchdog;
  // The wait ends on a message with the notifier still on; then input comes.
  QTimer::singleShot(5, [] {});
  EXPECT_FALSE(services.wait_for_input(first.read_end()));
  first.put();

  int wakes = 0;
  QEventLoop main_loop;
  const auto counting = QObject::connect(QAbstractEventDispatcher::instance(),
                                         &QAbstractEventDispatcher::awake, [&wakes] { ++wakes; });
  QTimer::singleShot(50, &main_loop, &QEventLoop::quit);
  main_loop.exec();
  QObject::disconnect(counting);
  EXPECT_LT(wakes, 100);

  QTimer::singleShot(20, [] {});
  EXPECT_FALSE(services.wait_for_input(second.read_end()));
  // The input is still there for the next wait on its own descriptor.
  EXPECT_TRUE(services.wait_for_input(first.read_end()));
  EXPECT_TRUE(first.take());
}

// The real ports, counting the reads that found nothing.
class CountingPorts : public link::SerialPorts {
 public:
  explicit CountingPorts(link::SerialPorts& ports) : ports_(ports) {}

  link::PortHandle open(std::string_view name, std::uint32_t baud, link::Parity parity) override {
    return ports_.open(name, baud, parity);
  }
  void close(link::PortHandle handle) override { ports_.close(handle); }
  void purge_transmit(link::PortHandle handle) override { ports_.purge_transmit(handle); }
  void purge_receive(link::PortHandle handle) override { ports_.purge_receive(handle); }
  bool write_byte(link::PortHandle handle, std::uint8_t byte) override {
    return ports_.write_byte(handle, byte);
  }
  std::optional<std::uint8_t> read_byte(link::PortHandle handle) override {
    auto byte = ports_.read_byte(handle);
    if (!byte)
      ++empty_reads;
    return byte;
  }
  link::InputWatch input_watch(link::PortHandle handle) const override {
    return ports_.input_watch(handle);
  }

  int empty_reads = 0;

 private:
  link::SerialPorts& ports_;
};

class QtLinkTest : public ::testing::Test {
 protected:
  void start_tablo(std::vector<std::string> options) {
    options.insert(options.end(), {"--link", (dir.ports() / "COM5").string(), "--baud", "9600"});
    sim.emplace(std::move(options));
    rig.handle = link::open_port(ports, "COM5", "9600", "None");
    ASSERT_TRUE(link::is_open(rig.handle));
  }

  tablo::testing::ProgramDir dir;
  QtServices services{"Test"};
  link::PosixSerialPorts posix_ports{dir.path()};
  CountingPorts ports{posix_ports};
  tablo::testing::LinkRig rig{ports, services};
  std::optional<tablo::testing::SimProcess> sim;
  Watchdog watchdog;
};

TEST_F(QtLinkTest, AReplyIsTakenByteByByteAsItArrivesWithoutReadingInVain) {
  start_tablo({});
  EXPECT_EQ(rig.run("READ="), link::ReplyOutcome::DataReply);
  EXPECT_EQ(std::count(rig.last.reply_line.begin(), rig.last.reply_line.end(), ','), 32);
  EXPECT_EQ(rig.run("WHO="), link::ReplyOutcome::Identified);
  EXPECT_LE(ports.empty_reads, 2);
}

struct Silence {
  const char* name;
  std::vector<std::string> tablo_options;
  bool unplug_during_wait;
};

void PrintTo(const Silence& silence, std::ostream* out) {
  *out << silence.name;
}

class QtTimeOutTest : public QtLinkTest, public ::testing::WithParamInterface<Silence> {};

TEST_P(QtTimeOutTest, TheTimeOutCountsItsTicksWhileTheWaitSleeps) {
  const Silence& silence = GetParam();
  start_tablo(silence.tablo_options);
  if (silence.unplug_during_wait)
    QTimer::singleShot(100, [this] { sim->kill(); });
  rig.settings.timeout_ms = 500;

  EXPECT_EQ(rig.run("WHO="), link::ReplyOutcome::TimedOut);
  EXPECT_EQ(rig.ticks, 51);
  // A poller would find nothing about once a millisecond; a hang-up is seen by one read.
  EXPECT_LE(ports.empty_reads, 2);
}

TEST_F(QtLinkTest, AnAdapterUnpluggedDuringTheWaitEndsItWithoutWaitingOutTheTimeOut) {
  start_tablo({"--delay", "3000"});
  QTimer::singleShot(100, [this] { sim->kill(); });
  rig.settings.timeout_ms = 1000;
  rig.settings.attempts = 3;
  EXPECT_EQ(rig.run("WHO="), link::ReplyOutcome::TimedOut);
  // The hang-up ends the attempt, and the others fail as fast: far fewer than 101 ticks.
  EXPECT_LT(rig.ticks, 50);
  EXPECT_LE(ports.empty_reads, 2);
}

INSTANTIATE_TEST_SUITE_P(
    , QtTimeOutTest,
    ::testing::Values(Silence{"SilentTablo", {"--silent"}, false},
                      Silence{"AdapterSilentForLong", {"--delay", "3000"}, false}),
    [](const ::testing::TestParamInfo<Silence>& info) { return std::string(info.param.name); });

TEST_F(QtLinkTest, TimersTickAndClicksWorkWhileAReplyIsAwaited) {
  start_tablo({"--delay", "300"});
  int ticks_while_waiting = 0;
  controls::Timer clock(services, 5ms, true);
  clock.on_tick = [&] {
    if (rig.link.running())
      ++ticks_while_waiting;
  };
  QPushButton button("Test");
  button.resize(80, 30);
  button.show();
  bool clicked_while_waiting = false;
  QObject::connect(&button, &QPushButton::clicked,
                   [&] { clicked_while_waiting = rig.link.running(); });
  // The operator's click comes as input events through the queue, as from the window system.
  QTimer::singleShot(100, [&button] {
    const QPointF centre(40, 15);
    const QPointF global = button.mapToGlobal(centre);
    QCoreApplication::postEvent(
        &button, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier));
  });

  EXPECT_EQ(rig.run("WHO="), link::ReplyOutcome::Identified);
  EXPECT_TRUE(clicked_while_waiting);
  EXPECT_GT(ticks_while_waiting, 0);
}

}  // namespace
}  // namespace tablo::ui
