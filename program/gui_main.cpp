#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "app/program.h"
#include "app/status_echo.h"
#include "link/posix/posix_serial_ports.h"
#include "program/gui_main.h"
#include "ui/fonts.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

namespace {

// The handler may only write here; the event loop reads the other end.
int stop_pipe[2] = {-1, -1};

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  const char byte = static_cast<char>(signal_number);
  // A full pipe already holds a request, so a lost byte loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(stop_pipe[1], &byte, 1);
  errno = saved_errno;
}

// While it lives, SIGTERM and SIGINT run `on_stop` on the event loop instead of ending the
// program at once, so that what a close saves is saved.
class StopSignals {
 public:
  explicit StopSignals(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
    if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
      throw std::runtime_error("cannot make the signal pipe");
    notifier_ = std::make_unique<QSocketNotifier>(stop_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : kSignals)
      sigaction(signal_number, &action, nullptr);
  }
  ~StopSignals() {
    // A signal during the teardown ends the program as usual.
    for (const int signal_number : kSignals)
      std::signal(signal_number, SIG_DFL);
    notifier_.reset();
    ::close(stop_pipe[0]);
    ::close(stop_pipe[1]);
    stop_pipe[0] = stop_pipe[1] = -1;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT};

  void drain() {
    char bytes[16];
    bool requested = false;
    while (::read(stop_pipe[0], bytes, sizeof bytes) > 0)
      requested = true;
    if (requested)
      on_stop_();
  }

  std::function<void()> on_stop_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

namespace tablo::app {

int Run_Window(int& argc, char** argv, const std::filesystem::path& executable,
               const std::filesystem::path& program_dir) {
  QApplication application(argc, argv);
  const QString title = QString::fromUtf8(tablo::app::TForm1::kApplicationTitle);
  // The name, not the display name: Qt would add a display name to every window's caption.
  QCoreApplication::setApplicationName(title);
  // The program ends when the main window's model closes, not when Qt's last window goes.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  tablo::ui::register_fonts();

  // Declared in this order so that the bindings go before the windows, the windows before the
  // ports and the services their timers use.
  tablo::ui::QtServices services(title);
  tablo::link::PosixSerialPorts ports(program_dir);
  tablo::app::Program program(services, ports, executable, program_dir);
  std::list<tablo::ui::WindowBinding> bindings;
  for (tablo::controls::Window* window : std::initializer_list<tablo::controls::Window*>{
           &program.Form1, &program.Form2, &program.Form8, &program.Form9, &program.Form10,
           &program.Form11, &program.Form12, &program.Form13}) {
    bindings.emplace_back(*window, services);
  }

  tablo::app::TForm1& main_window = program.Form1;
  const int closed = main_window.add_observer([&main_window, &services] {
    if (!main_window.visible())
      services.request_quit();
  });
  // A stop request takes the path of the close box, so the configuration is saved on the way.
  QWidget* const main_widget = bindings.front().widget_for(main_window);
  const StopSignals stop_signals([&main_window, main_widget, &services] {
    if (main_window.visible())
      main_widget->close();
    else
      services.request_quit();
  });
  const StatusEcho status_echo(main_window.StatusBar1);
  services.run_guarded([&main_window] { main_window.show(); });
  const int status = main_window.visible() ? QApplication::exec() : 0;
  main_window.remove_observer(closed);
  return status;
}

}  // namespace tablo::app
