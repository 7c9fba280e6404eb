#include <QApplication>

#include "app/main_window.h"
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

  // Declared in this order so the binding goes before the models and the models before the
  // services their timers use.
  tablo::ui::QtServices services(title);
  tablo::app::TForm1 form(services);
  tablo::ui::WindowBinding binding(form, services);

  const int closed = form.add_observer([&form] {
    if (!form.visible()) QCoreApplication::quit();
  });
  services.run_guarded([&form] { form.show(); });
  const int status = form.visible() ? QApplication::exec() : 0;
  form.remove_observer(closed);
  return status;
}
