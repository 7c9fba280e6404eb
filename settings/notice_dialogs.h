#pragma once

#include <string>
#include <vector>

#include "controls/controls.h"

namespace tablo::settings {

// A line of a notice and its English hint.
struct NoticeLine {
  std::string text;
  std::string hint;
};

// A fixed notice: a caption, up to three text lines and one "Ok" button, centred on the screen.
class NoticeDialog : public controls::Window {
 public:
  static constexpr int kClientWidth = 392;
  static constexpr int kClientHeight = 116;

  explicit NoticeDialog(const std::vector<NoticeLine>& lines);

  controls::Label line_1{this};
  controls::Label line_2{this};
  controls::Label line_3{this};
  controls::Button ok_button{this};  // "Ok"
};

// Connection error.
class ConnectionErrorNotice : public NoticeDialog {
 public:
  ConnectionErrorNotice();
};

// Sending error.
class SendingErrorNotice : public NoticeDialog {
 public:
  SendingErrorNotice();
};

// Reading error.
class ReadingErrorNotice : public NoticeDialog {
 public:
  ReadingErrorNotice();
};

// The about box: created when asked for, shown modally, destroyed when closed.
class AboutBox : public controls::Window {
 public:
  static constexpr int kClientWidth = 420;
  static constexpr int kClientHeight = 200;

  // `program_dir` is the folder the program keeps its files in, shown so the operator can find
  // them (it is not always the program's own folder).
  explicit AboutBox(const std::string& program_dir = {});
  controls::Panel panel{this};
  controls::Label product_name{&panel};
  controls::Label version{&panel};
  controls::Label copyright{&panel};
  controls::Label folder_title{&panel};
  controls::Label folder{&panel};
  controls::Image program_icon{&panel};
  controls::Button ok_button{this};
};

}  // namespace tablo::settings
