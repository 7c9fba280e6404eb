#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/program.h"
#include "app/status_echo.h"
#include "base/text.h"
#include "link/posix/posix_serial_ports.h"
#include "program/gui_main.h"
#include "program/headless.h"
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

namespace {

// What the toolkit said while it looked for a display, kept until it is known whether it found
// one.
std::vector<std::string>& toolkit_warnings() {
  static std::vector<std::string> warnings;
  return warnings;
}

// While the application is made, a toolkit that cannot reach the display would abort the program
// with a page of advice; the operator gets one line and the usage exit code instead.
void on_toolkit_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const std::string text = message.toStdString();
  if (type != QtFatalMsg) {
    toolkit_warnings().push_back(text);
    return;
  }
  // The first thing said is the cause ("could not connect to display :1"), the rest advice.
  std::string reason = toolkit_warnings().empty() ? text : toolkit_warnings().front();
  reason = reason.substr(0, reason.find('\n'));
  std::fprintf(stderr, "tablo-uploader: cannot open the window: %s\n",
               base::terminal_safe(reason).c_str());
  std::fflush(stderr);
  std::_Exit(kExitUsage);
}

}  // namespace

std::optional<std::string> missing_display() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string chosen = platform != nullptr ? platform : "";
  // Platforms that draw without a display server (offscreen, vnc, ...) need none.
  const bool needs_server =
      chosen.empty() || chosen.starts_with("xcb") || chosen.starts_with("wayland");
  if (needs_server && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    return "no display (DISPLAY and WAYLAND_DISPLAY are not set); --send, --read and "
           "--list-ports run without one";
  }
  return std::nullopt;
}

int run_window(int& argc, char** argv, const std::filesystem::path& executable,
               const std::filesystem::path& program_dir) {
  const QtMessageHandler previous_handler = qInstallMessageHandler(on_toolkit_message);
  QApplication application(argc, argv);
  qInstallMessageHandler(previous_handler);
  for (const std::string& warning : toolkit_warnings())
    std::fprintf(stderr, "%s\n", base::terminal_safe(warning).c_str());
  toolkit_warnings().clear();
  const QString title = QString::fromUtf8(tablo::app::MainWindow::kApplicationTitle);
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
           &program.main_window, &program.settings_dialog, &program.connection_error,
           &program.sending_error, &program.reading_error, &program.test_dialog,
           &program.tablo_type, &program.auto_controls}) {
    bindings.emplace_back(*window, services);
  }

  tablo::app::MainWindow& main_window = program.main_window;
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
  const StatusEcho status_echo(main_window.status_bar);
  services.run_guarded([&main_window] { main_window.show(); });
  const int status = main_window.visible() ? QApplication::exec() : 0;
  main_window.remove_observer(closed);
  return status;
}

}  // namespace tablo::app
