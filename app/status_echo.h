#pragma once

#include <cstdio>
#include <string>

#include "base/text.h"
#include "controls/controls.h"

namespace tablo::app {

// While it lives, every new text of the status bar's first panel also goes to standard error,
// where a terminal or the desktop session's journal keeps it after the screen has moved on.
class StatusEcho {
 public:
  explicit StatusEcho(controls::StatusBar& bar) : bar_(bar) {
    observer_ = bar_.add_observer([this] {
      const std::string text = bar_.panel_text(0);
      if (text == last_)
        return;
      last_ = text;
      if (!text.empty())
        std::fprintf(stderr, "tablo-uploader: %s\n", base::terminal_safe(text).c_str());
    });
  }
  ~StatusEcho() { bar_.remove_observer(observer_); }
  StatusEcho(const StatusEcho&) = delete;
  StatusEcho& operator=(const StatusEcho&) = delete;

 private:
  controls::StatusBar& bar_;
  int observer_ = 0;
  std::string last_;
};

}  // namespace tablo::app
