#pragma once

// Qt widgets that report what the plain ones keep to themselves.

#include <QAbstractSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QRect>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace tablo::ui::detail {

// A window is drawn, and a widget that only shows follows its model, at most about 30 times a
// second: an exchange moves its progress bar every 10 ms, and drawing each step would cost more
// than the exchange itself. What changed within a period is shown together at its end.
inline constexpr std::chrono::milliseconds kRefreshInterval{33};

class WindowWidget : public QMainWindow {
 public:
  WindowWidget();
  std::function<void()> on_close_box;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void paint_pending();

  QTimer paint_timer_;
  std::chrono::steady_clock::time_point last_paint_;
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
