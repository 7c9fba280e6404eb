// The status bars of the settings and auto-controls dialogs show every attempt's framed command:
// they must stay whole at the bottom of their dialog whatever its height.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>
#include <optional>
#include <string>

#include "app/program.h"
#include "controls/testing/virtual_clock.h"
#include "tests/support/fake_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

namespace tablo::ui {
namespace {

class DialogStatusBars : public ::testing::Test {
 protected:
  DialogStatusBars() {
    testing::write_file(dir.path() / app::MainWindow::kDataFileName, "");
    program.emplace(services, ports, dir.path() / "tablo-uploader");
    settings.emplace(program->settings_dialog, services);
    automatic.emplace(program->auto_controls, services);
  }

  testing::ProgramDir dir;
  QtServices services{"test"};
  controls::testing::VirtualClock clock;
  testing::FakePorts ports{clock};
  std::optional<app::Program> program;
  std::optional<WindowBinding> settings;
  std::optional<WindowBinding> automatic;

  // The bar lies along the bottom of the window's client area, tall enough for its one line.
  static void expect_whole_at_bottom(WindowBinding& binding, controls::Window& window,
                                     controls::StatusBar& bar_model) {
    binding.flush();
    QApplication::processEvents();
    const QWidget* widget = binding.widget_for(window);
    const auto* bar = qobject_cast<QStatusBar*>(binding.widget_for(bar_model));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry().bottom() + 1, widget->height());
    EXPECT_EQ(bar->width(), widget->width());
    EXPECT_GE(bar->height(), bar->sizeHint().height());
    const QLabel* label = bar->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "WHO=;299;");
  }
};

TEST_F(DialogStatusBars, TheFramedCommandStaysWholeAtTheBottomWhateverTheDialogsHeight) {
  app::Program& p = *program;
  // What every attempt of a transaction shows: the framed line, CR LF included.
  p.settings_dialog.status_bar.set_panel_text(0, "WHO=;299;\r\n");
  p.auto_controls.status_bar.set_panel_text(0, "WHO=;299;\r\n");
  p.settings_dialog.show();
  p.auto_controls.show();
  for (bool protocol_panel : {false, true, false}) {
    SCOPED_TRACE(protocol_panel ? "protocol panel shown" : "protocol panel hidden");
    p.settings_dialog.protocol_panel_check.set_checked(protocol_panel);
    p.settings_dialog.protocol_panel_clicked();
    expect_whole_at_bottom(*settings, p.settings_dialog, p.settings_dialog.status_bar);
  }
  for (bool back_light : {false, true}) {
    SCOPED_TRACE(back_light ? "back-light shown" : "back-light hidden");
    p.settings_dialog.back_light_control.set_checked(back_light);
    p.settings_dialog.back_light_control_clicked();
    expect_whole_at_bottom(*automatic, p.auto_controls, p.auto_controls.status_bar);
  }
}

}  // namespace
}  // namespace tablo::ui
