#pragma once

#include <string>
#include <vector>

#include "controls/controls.h"

namespace tablo::settings {

// A fixed notice: a caption, up to three text lines and one "Ok" button, centred on the screen.
class NoticeDialog : public controls::Window {
 public:
  static constexpr int kClientWidth = 392;
  static constexpr int kClientHeight = 116;

  explicit NoticeDialog(const std::vector<std::string>& lines);

  controls::Label Label1{this};
  controls::Label Label2{this};
  controls::Label Label3{this};
  controls::Button Button1{this};  // "Ok"
};

// Connection error.
class TForm8 : public NoticeDialog {
 public:
  TForm8();
};

// Sending error.
class TForm9 : public NoticeDialog {
 public:
  TForm9();
};

// Reading error.
class TForm10 : public NoticeDialog {
 public:
  TForm10();
};

// The about box: created when asked for, shown modally, destroyed when closed.
class TAboutBox : public controls::Window {
 public:
  static constexpr int kClientWidth = 420;
  static constexpr int kClientHeight = 200;

  // `program_dir` is the folder the program keeps its files in, shown so the operator can find
  // them (it is not always the program's own folder).
  explicit TAboutBox(const std::string& program_dir = {});
  controls::Panel Panel1{this};
  controls::Label ProductName{&Panel1};
  controls::Label Version{&Panel1};
  controls::Label Copyright{&Panel1};
  controls::Label FolderTitle{&Panel1};
  controls::Label Folder{&Panel1};
  controls::Image ProgramIcon{&Panel1};
  controls::Button OKButton{this};
};

}  // namespace tablo::settings
