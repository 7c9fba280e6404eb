#include "ui/output_mirrors.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSizePolicy>
#include <QStatusBar>
#include <QStringList>
#include <QTextCursor>
#include <algorithm>
#include <cstddef>

#include "ui/conversions.h"
#include "ui/widgets.h"

namespace tablo::ui::detail {

// ---- Label ----

LabelMirror::LabelMirror(controls::Label& label, QWidget* parent, QtServices& services)
    : Mirror(label, services), label_(label) {
  auto* widget = new QLabel(parent);
  widget->setTextFormat(Qt::PlainText);
  widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  set_widget(widget);
}

void LabelMirror::update_widget() {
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

// ---- Image ----

ImageMirror::ImageMirror(controls::Image& image, QWidget* parent, QtServices& services)
    : Mirror(image, services), image_(image) {
  auto* widget = new QLabel(parent);
  widget->setScaledContents(true);
  set_widget(widget);
}

void ImageMirror::update_widget() {
  auto& widget = static_cast<QLabel&>(*this->widget());
  if (shown_ != image_.resource()) {
    shown_ = image_.resource();
    widget.setPixmap(QPixmap(":/tablo/" + from_utf8(shown_)));
  }
  update_control();
}

// ---- Memo ----

MemoMirror::MemoMirror(controls::Memo& memo, QWidget* parent, QtServices& services)
    : Mirror(memo, services), memo_(memo) {
  auto* widget = new QPlainTextEdit(parent);
  widget->setReadOnly(true);
  set_widget(widget);
  follow_at_refresh_rate();
}

void MemoMirror::update_widget() {
  update_lines(static_cast<QPlainTextEdit&>(*widget()));
  update_control();
}

// A log grows at the end and loses its oldest lines: mirror just that, not the whole text.
void MemoMirror::update_lines(QPlainTextEdit& widget) {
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

// ---- ProgressBar ----

ProgressBarMirror::ProgressBarMirror(controls::ProgressBar& bar, QWidget* parent,
                                     QtServices& services)
    : Mirror(bar, services), bar_(bar) {
  auto* widget = new ProgressBar(parent);
  widget->setTextVisible(false);
  set_widget(widget);
  follow_at_refresh_rate();
}

// While it only grows the bar is drawn about 15 times a second. Anything else, its end included,
// shows at the usual rate.
std::chrono::milliseconds ProgressBarMirror::hold_for() const {
  return growing() ? kGrowthInterval : kRefreshInterval;
}

bool ProgressBarMirror::growing() const {
  const auto& widget = static_cast<const QProgressBar&>(*this->widget());
  return widget.minimum() == bar_.min_value() && widget.maximum() == bar_.max_value() &&
         bar_.position() > widget.value() && bar_.position() < bar_.max_value();
}

void ProgressBarMirror::update_widget() {
  auto& widget = static_cast<ProgressBar&>(*this->widget());
  if (growing()) {
    if (auto* window = dynamic_cast<WindowWidget*>(widget.window()))
      window->note_growth();
  }
  widget.setRange(bar_.min_value(), bar_.max_value());
  widget.show_value(bar_.position());
  update_control();
}

// ---- StatusBar ----

StatusBarMirror::StatusBarMirror(controls::StatusBar& bar, QWidget* parent, QtServices& services)
    : Mirror(bar, services), bar_(bar) {
  auto* widget = new StatusBar(parent);
  widget->setSizeGripEnabled(false);
  set_widget(widget);
  follow_at_refresh_rate();
}

void StatusBarMirror::update_widget() {
  auto& widget = static_cast<QStatusBar&>(*this->widget());
  const auto& panels = bar_.panels();
  if (labels_.size() != panels.size()) {
    for (QLabel* label : labels_) {
      widget.removeWidget(label);
      delete label;
    }
    labels_.clear();
    for (std::size_t i = 0; i < panels.size(); ++i) {
      auto* label = new StatusLabel(&widget);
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
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (text.endsWith(QLatin1Char(' ')))
      text.chop(1);
    if (label.text() != text)
      label.setText(text);
    label.setAlignment(to_qt(panels[i].alignment));
    if (i + 1 < panels.size()) {
      label.setFixedWidth(std::max(panels[i].width, 0));
    } else {
      // The last panel takes what the others leave, to the right edge, and is cut there when
      // that is less than its width: a bar too narrow for its panels never lays one over another.
      label.setMinimumWidth(0);
      label.setSizePolicy(QSizePolicy::Ignored, label.sizePolicy().verticalPolicy());
    }
  }
  update_control();
}

}  // namespace tablo::ui::detail
