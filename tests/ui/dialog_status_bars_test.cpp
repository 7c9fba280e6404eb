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
    testing::write_file(dir.path() / app::TForm1::kDataFileName, "");
    program.emplace(services, ports, dir.path() / "tablo-uploader");
    settings.emplace(program->Form2, services);
    automatic.emplace(program->Form13, services);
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
  p.Form2.TntStatusBar1.set_panel_text(0, "WHO=;299;\r\n");
  p.Form13.TntStatusBar1.set_panel_text(0, "WHO=;299;\r\n");
  p.Form2.show();
  p.Form13.show();
  for (bool protocol_panel : {false, true, false}) {
    SCOPED_TRACE(protocol_panel ? "protocol panel shown" : "protocol panel hidden");
    p.Form2.TntCheckBox1.set_checked(protocol_panel);
    p.Form2.TntCheckBox1Click();
    expect_whole_at_bottom(*settings, p.Form2, p.Form2.TntStatusBar1);
  }
  for (bool back_light : {false, true}) {
    SCOPED_TRACE(back_light ? "back-light shown" : "back-light hidden");
    p.Form2.CheckBox9.set_checked(back_light);
    p.Form2.CheckBox9Click();
    expect_whole_at_bottom(*automatic, p.Form13, p.Form13.TntStatusBar1);
  }
}

}  // namespace
}  // namespace tablo::ui
