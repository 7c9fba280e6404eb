// Typing into the real main window's price edits through Qt widgets: the value rules must hold
// for what Qt does to the text (overwrite, paste, caret), not only for the model's calls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "controls/testing/virtual_clock.h"
#include "tests/support/fake_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

namespace tablo::ui {
namespace {

using testing::ProgramDir;

// Generous: the start-up timer is a real 100 ms QTimer, and sanitizer builds are slow.
constexpr int kStartUpWaitMs = 10000;

std::string first_line(const std::string& text) {
  return text.substr(0, text.find("\r\n"));
}

class MainWindowTyping : public ::testing::Test {
 protected:
  MainWindowTyping() {
    services.set_error_box(
        [this](const QString&, const QString& text) { errors.push_back(text.toStdString()); });
    std::string data;
    for (int slot = 1; slot <= link::kSlotCount; ++slot)
      data += "0.00\r\n";
    // Without a data file the start-up would open the settings dialog modally.
    testing::write_file(dir.path() / app::MainWindow::kDataFileName, data);
    // COM1 is attached to nothing: the start-up's port open fails quietly.
    program.emplace(services, ports, dir.path() / "tablo-uploader");
    binding.emplace(program->main_window, services);
    program->main_window.show();
  }

  app::MainWindow& form() { return program->main_window; }

  QLineEdit& price_line(controls::Edit& edit) {
    auto* line = qobject_cast<QLineEdit*>(binding->widget_for(edit));
    if (line == nullptr)
      throw std::logic_error("a price edit is not shown in a QLineEdit");
    return *line;
  }
  QLineEdit& price_line() { return price_line(form().price_rows[0].edit); }

  ProgramDir dir;
  controls::testing::VirtualClock clock;
  testing::FakePorts ports{clock};
  QtServices services{"Typing test"};
  std::vector<std::string> errors;
  std::optional<app::Program> program;
  std::optional<WindowBinding> binding;
};

TEST_F(MainWindowTyping, TypedAndPastedTextIsNormalisedInTheWidgetTheSlotAndTheDataFile) {
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form().starting_up; }, kStartUpWaitMs));
  ASSERT_EQ(form().digit_count(), 3);
  QLineEdit& line = price_line();
  EXPECT_EQ(line.text().toStdString(), "0.00");

  struct Case {
    const char* what;
    int digits;
    std::string start;
    int caret;           // where the caret goes by the arrow keys before typing
    std::string typed;   // typed after the caret was placed
    std::string pasted;  // pasted over the whole text, when not empty
    std::string shown;   // the text after the change
    int caret_after;
  };
  const std::vector<Case> cases = {
      {"a digit typed at the start overwrites", 5, "1.0000", 0, "2", "", "21.000", 1},
      {"pasted letters leave zeros", 3, "1.23", 0, "", "abc", "000", 0},
      {"a last point goes at once", 3, "123", 3, ".", "", "123", 3},
      {"a second point moves the point", 5, "1.2345", 4, ".", "", "123.45", 4},
      {"digits typed after the point overwrite", 3, "1.23", 2, "98", "", "1.98", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program->settings_dialog.digit_count.set_value(c.digits);
    form().last_key = '\0';
    form().price_rows[0].edit.set_text(c.start);
    ASSERT_EQ(line.text().toStdString(), c.start);

    QTest::keyClick(&line, Qt::Key_Home);
    for (int step = 0; step < c.caret; ++step)
      QTest::keyClick(&line, Qt::Key_Right);
    ASSERT_EQ(form().price_rows[0].edit.caret(), c.caret);
    if (!c.pasted.empty()) {
      QGuiApplication::clipboard()->setText(QString::fromStdString(c.pasted));
      QTest::keyClick(&line, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(&line, Qt::Key_V, Qt::ControlModifier);
    }
    QTest::keyClicks(&line, QString::fromStdString(c.typed));

    EXPECT_EQ(line.text().toStdString(), c.shown);
    EXPECT_EQ(line.cursorPosition(), c.caret_after);
    EXPECT_EQ(form().price_rows[0].edit.text(), c.shown);
    EXPECT_EQ(form().value_fields[1], c.shown);
    EXPECT_EQ(first_line(testing::read_file(form().data_file())), c.shown);
  }
  EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(MainWindowTyping, ASlotFromADamagedLineIsTintedUntilTheOperatorTypesIntoIt) {
  ASSERT_TRUE(QTest::qWaitFor([this] { return !form().starting_up; }, kStartUpWaitMs));
  testing::write_file(form().data_file(), "1.23\r\n4.56\r\nabc\r\n");
  form().load_data_file();
  QLineEdit& damaged = price_line(form().price_rows[2].edit);
  QLineEdit& sound = price_line(form().price_rows[0].edit);
  const QColor normal = QApplication::palette(&sound).color(QPalette::Active, QPalette::Base);
  EXPECT_EQ(damaged.text().toStdString(), "000");
  EXPECT_NE(damaged.palette().color(QPalette::Active, QPalette::Base), normal);
  EXPECT_EQ(sound.palette().color(QPalette::Active, QPalette::Base), normal);

  damaged.setFocus();
  QTest::keyClick(&damaged, Qt::Key_Home);
  QTest::keyClicks(&damaged, "5");
  EXPECT_EQ(damaged.text().toStdString(), "500");
  EXPECT_EQ(damaged.palette().color(QPalette::Active, QPalette::Base), normal);
  EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
}  // namespace tablo::ui
