#pragma once

// Qt widgets that report what the plain ones keep to themselves.

#include <QAbstractSpinBox>
#include <QByteArray>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStatusBar>
#include <QString>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace tablo::ui::detail {

// A window is drawn, and a widget that only shows follows its model, at most about 30 times a
// second: an exchange moves its progress bar every 10 ms, and drawing each step would cost more
// than the exchange itself. What changed within a period is shown together at its end.
inline constexpr std::chrono::milliseconds kRefreshInterval{33};
// A progress bar that only grows is drawn about 15 times a second, and while one grows its window
// keeps to the bar's pace: what else changed shows with the bar's next step.
inline constexpr std::chrono::milliseconds kGrowthInterval{66};

class RefreshSchedule;

class WindowWidget : public QMainWindow {
 public:
  explicit WindowWidget(RefreshSchedule& schedule);
  ~WindowWidget() override;
  std::function<void()> on_close_box;

  // A progress bar of the window has grown.
  void note_growth() { last_growth_ = std::chrono::steady_clock::now(); }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void paint_pending();

  RefreshSchedule& schedule_;
  std::chrono::steady_clock::time_point last_paint_;
  std::chrono::steady_clock::time_point last_growth_;
};

// QStatusBar draws itself whole after every layout request, and a panel's new text makes one,
// though only that panel changed. The bar is drawn again only when its layout did change.
class StatusBar : public QStatusBar {
 public:
  using QStatusBar::QStatusBar;

 protected:
  bool event(QEvent* event) override;

 private:
  struct Item {
    QRect geometry;
    bool visible = false;
    int min_height = 0;
    int max_height = 0;
    int hint_height = 0;
    bool operator==(const Item&) const = default;
  };
  std::vector<Item> layout() const;

  std::vector<Item> laid_out_;
  int font_height_ = -1;
};

// An unframed panel shows its caption in the middle, under its children.
class PanelFrame : public QFrame {
 public:
  using QFrame::QFrame;
  void set_caption(const QString& caption);
  const QString& caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

// The look of a widget as its style sees it: the parts every style option has, then those of
// the widget's kind.
class Look {
 public:
  Look(const QWidget& widget, const QStyleOption& option);
  Look& operator<<(qint64 value);
  Look& operator<<(const QString& text);
  const QByteArray& bytes() const { return bytes_; }
  // The painter of a widget's paint event begins with its font.
  const QFont& font() const { return font_; }

 private:
  QByteArray bytes_;
  QFont font_;
};

// What the style drew for a widget, kept for the next time the widget is drawn alike. The
// style's drawing of a bar or a button costs many times a copy of it, and an exchange shows the
// same few looks every time: a bar's fills, buttons greyed out and back. What the style drew is
// kept with the pixels it was drawn over, and is copied again only where the widget is drawn whole,
// at the same place in its window, over the very same pixels and in the same look, so the copy
// is what the style would draw. Anywhere else, such as in a grab, the widget draws itself.
class KeptDrawings {
 public:
  explicit KeptDrawings(std::size_t capacity) : capacity_(capacity) {}

  // Paints the widget for `event` from a kept drawing, or with `draw` (its own paint event),
  // keeping what that drew. `look` holds all the drawing depends on besides the pixels beneath.
  void paint(QWidget& widget, QPaintEvent& event, const Look& look,
             const std::function<void()>& draw);

 private:
  struct Drawing {
    QByteArray look;
    QFont font;
    QPoint place;
    QImage beneath;
    QImage drawn;
  };

  std::size_t capacity_;
  std::vector<Drawing> drawings_;  // the latest used first
};

// A progress bar that grows is drawn from kept drawings. A busy bar moves by itself and a bar
// with text is drawn as usual.
class ProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;
  // The bar's value is set here: a bar drawn from a copy tells QProgressBar::setValue nothing, so
  // its own judgement of whether a new value needs a repaint would go by an older drawing.
  void show_value(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  KeptDrawings kept_{48};  // about 35 kB each for a bar as wide as the main window's
  int drawn_value_ = -1;
};

// What a button's drawing depends on besides the pixels beneath it.
Look button_look(const QWidget& widget, const QStyleOptionButton& option);

// Buttons and group boxes, drawn from kept drawings: greyed out at the start of an exchange and
// back at its end.
template <typename Button>
class KeptButton : public Button {
 public:
  using Button::Button;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QStyleOptionButton option;
    this->initStyleOption(&option);
    kept_.paint(*this, *event, button_look(*this, option),
                [this, event] { Button::paintEvent(event); });
  }

 private:
  KeptDrawings kept_{6};
};

using PushButton = KeptButton<QPushButton>;
using CheckBox = KeptButton<QCheckBox>;
using RadioButton = KeptButton<QRadioButton>;

class GroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  KeptDrawings kept_{4};
};

// A status bar's panel. Its text changes a few times an exchange, and each change costs a layout
// of the bar, which asks the text's size, and a drawing of the text: both lay the text out, which
// costs more than the rest of either. The sizes are remembered for each text the panel has shown,
// and its drawings are kept. A panel shows plain text only.
class StatusLabel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Sizes {
    QSize hint;
    QSize minimum;
  };
  const Sizes& sizes() const;

  // By text and alignment, for the font, style and margins the label has now.
  mutable QHash<QString, Sizes> sizes_;
  KeptDrawings kept_{8};
};

class LineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // False when the handler failed: like the toolkit, the edit then drops the key.
  std::function<bool(char)> on_typed;
  std::function<void()> on_click;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

// A spin box whose text belongs to the model: anything typed stays as typed.
class SpinBox : public QAbstractSpinBox {
 public:
  using QAbstractSpinBox::QAbstractSpinBox;
  std::function<void(int)> on_step;
  std::function<void()> on_leave;

  QLineEdit* editor() const { return lineEdit(); }
  void stepBy(int steps) override;
  QValidator::State validate(QString&, int&) const override { return QValidator::Intermediate; }
  void fixup(QString&) const override {}

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace tablo::ui::detail
