#include <QApplication>

#include <list>

#include "app/program.h"
#include "link/posix/posix_serial_ports.h"
#include "ui/fonts.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

int main(int argc, char** argv) {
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
  const std::filesystem::path executable = tablo::app::running_executable();
  tablo::link::PosixSerialPorts ports(executable.parent_path());
  tablo::app::Program program(services, ports, executable);
  std::list<tablo::ui::WindowBinding> bindings;
  for (tablo::controls::Window* window : std::initializer_list<tablo::controls::Window*>{
           &program.Form1, &program.Form2, &program.Form8, &program.Form9, &program.Form10,
           &program.Form11, &program.Form12, &program.Form13}) {
    bindings.emplace_back(*window, services);
  }

  tablo::app::TForm1& main_window = program.Form1;
  const int closed = main_window.add_observer([&main_window] {
    if (!main_window.visible())
      QCoreApplication::quit();
  });
  services.run_guarded([&main_window] { main_window.show(); });
  const int status = main_window.visible() ? QApplication::exec() : 0;
  main_window.remove_observer(closed);
  return status;
}
