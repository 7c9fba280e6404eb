#include "ui/window_binding.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTime>
#include <QTimeEdit>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "ui/choice_mirrors.h"
#include "ui/conversions.h"
#include "ui/mirror.h"
#include "ui/qt_services.h"
#include "ui/text_mirrors.h"
#include "ui/widgets.h"
#include "ui/window_mirrors.h"

namespace tablo::ui {

namespace {

using namespace detail;

// ---- Simple controls ----

class LabelMirror : public Mirror {
 public:
  LabelMirror(controls::Label& label, QWidget* parent, QtServices& services)
      : Mirror(label, services), label_(label) {
    auto* widget = new QLabel(parent);
    widget->setTextFormat(Qt::PlainText);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    set_widget(widget);
  }

 protected:
  void update_widget() override {
    auto& widget = static_cast<QLabel&>(*this->widget());
    const QString caption = from_utf8(label_.caption());
    if (widget.text() != caption)
      widget.setText(caption);
    const Qt::Alignment alignment = label_.alignment() == controls::Alignment::Left
                                        ? Qt::AlignLeft | Qt::AlignTop
                                        : to_qt(label_.alignment());
    if (widget.alignment() != alignment)
      widget.setAlignment(alignment);
    update_control();
    // The caption decides the width of an auto-sized label, in the font the widget really has.
    if (label_.auto_size())
      widget.resize(widget.sizeHint().width(), widget.height());
  }

 private:
  controls::Label& label_;
};

// ---- Memo ----

class MemoMirror : public Mirror {
 public:
  MemoMirror(controls::Memo& memo, QWidget* parent, QtServices& services)
      : Mirror(memo, services), memo_(memo) {
    auto* widget = new QPlainTextEdit(parent);
    widget->setReadOnly(true);
    set_widget(widget);
  }

 protected:
  void update_widget() override {
    update_lines(static_cast<QPlainTextEdit&>(*widget()));
    update_control();
  }

 private:
  // A log grows at the end and loses its oldest lines: mirror just that, not the whole text.
  void update_lines(QPlainTextEdit& widget) {
    const auto& lines = memo_.lines();
    if (lines == shown_)
      return;
    std::size_t dropped = 0;
    while (dropped < shown_.size()) {
      const std::size_t kept = shown_.size() - dropped;
      if (kept <= lines.size() && std::equal(shown_.begin() + static_cast<std::ptrdiff_t>(dropped),
                                             shown_.end(), lines.begin())) {
        break;
      }
      ++dropped;
    }
    const std::size_t kept = shown_.size() - dropped;
    if (kept == 0) {
      QStringList all;
      for (const auto& line : lines)
        all.append(from_utf8(line));
      widget.setPlainText(all.join(QLatin1Char('\n')));
    } else {
      if (dropped > 0) {
        QTextCursor cursor(widget.document());
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                            static_cast<int>(dropped));
        cursor.removeSelectedText();
      }
      for (std::size_t i = kept; i < lines.size(); ++i)
        widget.appendPlainText(from_utf8(lines[i]));
    }
    shown_ = lines;
  }

  controls::Memo& memo_;
  std::vector<std::string> shown_;
};

// ---- ProgressBar ----

class ProgressBarMirror : public Mirror {
 public:
  ProgressBarMirror(controls::ProgressBar& bar, QWidget* parent, QtServices& services)
      : Mirror(bar, services), bar_(bar) {
    auto* widget = new QProgressBar(parent);
    widget->setTextVisible(false);
    set_widget(widget);
  }

 protected:
  void update_widget() override {
    auto& widget = static_cast<QProgressBar&>(*this->widget());
    widget.setRange(bar_.min_value(), bar_.max_value());
    widget.setValue(bar_.position());
    update_control();
  }

 private:
  controls::ProgressBar& bar_;
};

// ---- StatusBar ----

class StatusBarMirror : public Mirror {
 public:
  StatusBarMirror(controls::StatusBar& bar, QWidget* parent, QtServices& services)
      : Mirror(bar, services), bar_(bar) {
    auto* widget = new QStatusBar(parent);
    widget->setSizeGripEnabled(false);
    set_widget(widget);
  }

 protected:
  void update_widget() override {
    auto& widget = static_cast<QStatusBar&>(*this->widget());
    const auto& panels = bar_.panels();
    if (labels_.size() != panels.size()) {
      for (QLabel* label : labels_) {
        widget.removeWidget(label);
        delete label;
      }
      labels_.clear();
      for (std::size_t i = 0; i < panels.size(); ++i) {
        auto* label = new QLabel(&widget);
        label->setTextFormat(Qt::PlainText);
        // The last panel reaches to the right edge.
        widget.addWidget(label, i + 1 == panels.size() ? 1 : 0);
        labels_.push_back(label);
      }
    }
    for (std::size_t i = 0; i < panels.size(); ++i) {
      QLabel& label = *labels_[i];
      // A panel shows one line: a framed command's CR LF would push its text out of the bar.
      QString text = from_utf8(panels[i].text);
      text.replace(QLatin1Char('\r'), QLatin1Char(' '))
          .replace(QLatin1Char('\n'), QLatin1Char(' '));
      while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
      if (label.text() != text)
        label.setText(text);
      label.setAlignment(to_qt(panels[i].alignment));
      if (i + 1 < panels.size()) {
        label.setFixedWidth(std::max(panels[i].width, 0));
      } else {
        label.setMinimumWidth(std::max(panels[i].width, 0));
      }
    }
    update_control();
  }

 private:
  controls::StatusBar& bar_;
  std::vector<QLabel*> labels_;
};

// ---- Anything else the models grow: an empty widget keeps its place ----

class PlainMirror : public Mirror {
 public:
  PlainMirror(controls::Control& control, QWidget* parent, QtServices& services)
      : Mirror(control, services) {
    set_widget(new QWidget(parent));
  }

 protected:
  void update_widget() override { update_control(); }
};

class ImageMirror : public Mirror {
 public:
  ImageMirror(controls::Image& image, QWidget* parent, QtServices& services)
      : Mirror(image, services), image_(image) {
    auto* widget = new QLabel(parent);
    widget->setScaledContents(true);
    set_widget(widget);
  }

 protected:
  void update_widget() override {
    auto& widget = static_cast<QLabel&>(*this->widget());
    if (shown_ != image_.resource()) {
      shown_ = image_.resource();
      widget.setPixmap(QPixmap(":/tablo/" + from_utf8(shown_)));
    }
    update_control();
  }

 private:
  controls::Image& image_;
  std::string shown_;
};

std::unique_ptr<Mirror> make_mirror(controls::Control& control, QWidget* parent,
                                    QtServices& services) {
  if (auto* image = dynamic_cast<controls::Image*>(&control)) {
    return std::make_unique<ImageMirror>(*image, parent, services);
  }
  if (auto* panel = dynamic_cast<controls::Panel*>(&control)) {
    return std::make_unique<PanelMirror>(*panel, parent, services);
  }
  if (auto* label = dynamic_cast<controls::Label*>(&control)) {
    return std::make_unique<LabelMirror>(*label, parent, services);
  }
  if (auto* button = dynamic_cast<controls::Button*>(&control)) {
    return std::make_unique<ButtonMirror>(*button, parent, services);
  }
  if (auto* edit = dynamic_cast<controls::Edit*>(&control)) {
    return std::make_unique<EditMirror>(*edit, parent, services);
  }
  if (auto* box = dynamic_cast<controls::CheckBox*>(&control)) {
    return std::make_unique<CheckBoxMirror>(*box, parent, services);
  }
  if (auto* group = dynamic_cast<controls::RadioGroup*>(&control)) {
    return std::make_unique<RadioGroupMirror>(*group, parent, services);
  }
  if (auto* spin = dynamic_cast<controls::SpinEdit*>(&control)) {
    return std::make_unique<SpinEditMirror>(*spin, parent, services);
  }
  if (auto* combo = dynamic_cast<controls::ComboBox*>(&control)) {
    return std::make_unique<ComboBoxMirror>(*combo, parent, services);
  }
  if (auto* picker = dynamic_cast<controls::TimePicker*>(&control)) {
    return std::make_unique<TimePickerMirror>(*picker, parent, services);
  }
  if (auto* memo = dynamic_cast<controls::Memo*>(&control)) {
    return std::make_unique<MemoMirror>(*memo, parent, services);
  }
  if (auto* bar = dynamic_cast<controls::ProgressBar*>(&control)) {
    return std::make_unique<ProgressBarMirror>(*bar, parent, services);
  }
  if (auto* bar = dynamic_cast<controls::StatusBar*>(&control)) {
    return std::make_unique<StatusBarMirror>(*bar, parent, services);
  }
  return std::make_unique<PlainMirror>(control, parent, services);
}

}  // namespace

// ---- WindowBinding ----

WindowBinding::WindowBinding(controls::Window& window, QtServices& services)
    : window_(window), services_(services) {
  auto top = std::make_unique<WindowMirror>(window, services);
  top_level_.reset(top->widget());
  QWidget* client = top->client();
  mirror_of_[&window] = top.get();
  mirrors_.push_back(std::move(top));
  bind_children(window, client);
  // Children first, so the window shows complete.
  for (auto it = mirrors_.rbegin(); it != mirrors_.rend(); ++it)
    (*it)->start();
  services_.attach(window_, *this);
}

WindowBinding::~WindowBinding() {
  services_.detach(window_);
  // No model reaches a widget, and no widget a model, while the widgets go.
  for (const auto& mirror : mirrors_)
    mirror->stop();
  top_level_.reset();
  mirrors_.clear();
}

QWidget* WindowBinding::widget_for(const controls::Control& control) const {
  const auto found = mirror_of_.find(&control);
  return found == mirror_of_.end() ? nullptr : found->second->widget();
}

void WindowBinding::bind_children(const controls::Container& container, QWidget* client) {
  for (controls::Control* child : container.children()) {
    auto mirror = make_mirror(*child, client, services_);
    QWidget* child_client = mirror->client();
    mirror_of_[child] = mirror.get();
    mirrors_.push_back(std::move(mirror));
    if (const auto* inner = dynamic_cast<const controls::Container*>(child)) {
      bind_children(*inner, child_client);
    }
  }
}

}  // namespace tablo::ui
