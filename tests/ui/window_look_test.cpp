// The program's windows as Qt draws them: every choice shows its whole text, and no frame line
// runs through a group's caption.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>
#include <cmath>
#include <list>
#include <optional>
#include <string>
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

std::string text_of(const QString& text) {
  return text.toStdString();
}

// Every window of the program, bound as the program binds them.
class ProgramWindows : public ::testing::Test {
 protected:
  ProgramWindows() {
    testing::write_file(dir.path() / app::MainWindow::kDataFileName, "");
    program.emplace(services, ports, dir.path() / "tablo-uploader");
    for (controls::Window* window : windows())
      bindings.emplace_back(*window, services);
  }

  std::vector<controls::Window*> windows() {
    app::Program& p = *program;
    return {&p.main_window,   &p.settings_dialog, &p.connection_error, &p.sending_error,
            &p.reading_error, &p.test_dialog,     &p.tablo_type,       &p.auto_controls};
  }

  // Each window shown as the menu shows it, laid out and drawn.
  std::vector<QWidget*> shown_windows() {
    std::vector<QWidget*> shown;
    auto binding = bindings.begin();
    for (controls::Window* window : windows()) {
      window->show();
      binding->flush();
      shown.push_back(binding->widget_for(*window));
      ++binding;
    }
    QApplication::processEvents();
    return shown;
  }

  testing::ProgramDir dir;
  QtServices services{"test"};
  controls::testing::VirtualClock clock;
  testing::FakePorts ports{clock};
  std::optional<app::Program> program;
  std::list<WindowBinding> bindings;
};

// Where the style draws a radio button's text: its width less the indicator and the gap.
int text_room(const QRadioButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  return button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button).width();
}

TEST_F(ProgramWindows, EveryChoiceShowsItsWholeText) {
  for (const bool tablo_timed : {true, false}) {
    program->main_window.offer_choices(tablo_timed, 0, 0);
    for (QWidget* window : shown_windows()) {
      for (const QRadioButton* button : window->findChildren<QRadioButton*>()) {
        if (!button->isVisibleTo(window))
          continue;
        const int advance = button->fontMetrics().horizontalAdvance(button->text());
        EXPECT_LE(advance, text_room(*button))
            << text_of(window->windowTitle()) << ": " << text_of(button->text()) << " needs "
            << advance << " pixels in a button " << button->width() << " wide";
      }
    }
  }
}

// One part of a group box (its frame or its caption) as the style paints it, alone, on a clear
// image of the window's size.
QImage paint_part(const QGroupBox& box, QStyle::SubControl part) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  // A disabled group's caption is drawn lighter, but in the same place.
  option.state |= QStyle::State_Enabled;
  option.palette.setCurrentColorGroup(QPalette::Active);
  option.text = box.title();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = box.alignment();
  option.subControls = part;
  option.textColor = QColor(
      static_cast<QRgb>(box.style()->styleHint(QStyle::SH_GroupBox_TextLabelColor, &option, &box)));
  QImage image(box.window()->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(box.mapTo(box.window(), QPoint(0, 0)));
  box.style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, &box);
  return image;
}

// How far a painted pixel stands out from the window behind it.
int contrast(const QImage& part, const QColor& background, int x, int y) {
  const QColor pixel = part.pixelColor(x, y);
  const double alpha = pixel.alphaF();
  const double painted = alpha * pixel.lightness() + (1.0 - alpha) * background.lightness();
  return static_cast<int>(std::abs(painted - background.lightness()));
}

TEST_F(ProgramWindows, NoFrameLineRunsThroughAGroupsCaption) {
  // A caption's ink is dark on the window; a frame line is a light grey, the inside of a frame
  // a shade lighter still, and neither may touch the ink.
  constexpr int kInk = 96;
  constexpr int kLine = 12;
  for (QWidget* window : shown_windows()) {
    const QColor background = window->palette().color(QPalette::Window);
    for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
      if (box->title().isEmpty() || !box->isVisibleTo(window))
        continue;
      const QImage caption = paint_part(*box, QStyle::SC_GroupBoxLabel);
      // Its own frame and those of the groups around it.
      std::vector<const QGroupBox*> framed;
      for (const QWidget* w = box; w != window; w = w->parentWidget()) {
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
          framed.push_back(group);
      }
      for (const QGroupBox* group : framed) {
        const QImage frame = paint_part(*group, QStyle::SC_GroupBoxFrame);
        int touching = 0;
        for (int y = 1; y + 1 < caption.height(); ++y) {
          for (int x = 1; x + 1 < caption.width(); ++x) {
            if (contrast(caption, background, x, y) < kInk)
              continue;
            for (const QPoint near : {QPoint(x, y), QPoint(x, y - 1), QPoint(x, y + 1),
                                      QPoint(x - 1, y), QPoint(x + 1, y)}) {
              if (contrast(frame, background, near.x(), near.y()) >= kLine) {
                ++touching;
                break;
              }
            }
          }
        }
        EXPECT_EQ(touching, 0) << text_of(window->windowTitle()) << ": the caption "
                               << text_of(box->title()) << " meets the frame of "
                               << (group == box ? "its own group" : text_of(group->title()));
      }
    }
  }
}

}  // namespace
}  // namespace tablo::ui
