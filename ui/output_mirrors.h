#pragma once

// The mirrors of what only shows: the label, the image, the log memo, progress and status bars.

#include <chrono>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "ui/mirror.h"

class QLabel;
class QPlainTextEdit;

namespace tablo::ui::detail {

class LabelMirror : public Mirror {
 public:
  LabelMirror(controls::Label& label, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::Label& label_;
};

class ImageMirror : public Mirror {
 public:
  ImageMirror(controls::Image& image, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::Image& image_;
  std::string shown_;
};

class MemoMirror : public Mirror {
 public:
  MemoMirror(controls::Memo& memo, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  void update_lines(QPlainTextEdit& widget);

  controls::Memo& memo_;
  std::vector<std::string> shown_;
};

class ProgressBarMirror : public Mirror {
 public:
  ProgressBarMirror(controls::ProgressBar& bar, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;
  std::chrono::milliseconds hold_for() const override;

 private:
  // The model's bar is ahead of the widget's, within the same range and short of its end.
  bool growing() const;

  controls::ProgressBar& bar_;
};

class StatusBarMirror : public Mirror {
 public:
  StatusBarMirror(controls::StatusBar& bar, QWidget* parent, QtServices& services);

 protected:
  void update_widget() override;

 private:
  controls::StatusBar& bar_;
  std::vector<QLabel*> labels_;
};

}  // namespace tablo::ui::detail
