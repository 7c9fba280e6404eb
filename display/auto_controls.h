#pragma once

#include <filesystem>
#include <string>

#include "controls/controls.h"

namespace tablo::app {
class Program;
}

namespace tablo::display {

// Automatic brightness and back-light: the four controller times, their corrections, the day and
// night levels and the two auto modes.
class TForm13 : public controls::Window {
  app::Program& program_;

 public:
  explicit TForm13(app::Program& program);

  // ---- Brightness ----
  controls::Panel TntGroupBox1{this};
  controls::TimePicker DateTimePicker1{&TntGroupBox1};  // morning
  controls::Label Label15{&TntGroupBox1};
  controls::SpinEdit SpinEdit8{&TntGroupBox1, -127, 128, 0};
  controls::Label Label25{&TntGroupBox1};
  controls::ComboBox ComboBox2{&TntGroupBox1};  // day brightness
  controls::Label Label17{&TntGroupBox1};
  controls::TimePicker DateTimePicker2{&TntGroupBox1};  // evening
  controls::Label Label16{&TntGroupBox1};
  controls::SpinEdit SpinEdit9{&TntGroupBox1, -127, 128, 0};
  controls::Label Label26{&TntGroupBox1};
  controls::ComboBox ComboBox4{&TntGroupBox1};  // night brightness
  controls::Label Label18{&TntGroupBox1};
  controls::RadioGroup TntRadioGroup2{&TntGroupBox1};  // brightness auto mode

  // ---- Back-light ----
  controls::Panel GroupBox5{this};
  controls::TimePicker DateTimePicker3{&GroupBox5};  // off
  controls::Label Label21{&GroupBox5};
  controls::SpinEdit SpinEdit6{&GroupBox5, -127, 128, 0};
  controls::Label Label23{&GroupBox5};
  controls::TimePicker DateTimePicker4{&GroupBox5};  // on
  controls::Label Label22{&GroupBox5};
  controls::SpinEdit SpinEdit7{&GroupBox5, -127, 128, 0};
  controls::Label Label24{&GroupBox5};
  controls::RadioGroup TntRadioGroup1{&GroupBox5};  // back-light auto mode

  controls::Button Button3{this};     // view the schedule
  controls::Button Btn_Close_{this};  // "Close"
  controls::StatusBar TntStatusBar1{this};

  void TntRadioGroup1Click();
  void TntRadioGroup2Click();
  // Pickers for a side by time, its corrections for a side by schedule.
  void Enable_For_Current_Modes();
  void FormShow();
  void FormHide();
  // "Shedule.shd" in the program folder.
  std::filesystem::path Schedule_File() const;

 private:
  // The refresh of one side: by time shows the controller times; by schedule shows today's times.
  struct Side {
    controls::RadioGroup& mode;
    controls::TimePicker& first_picker;
    controls::TimePicker& second_picker;
    const std::string& first_time;
    const std::string& second_time;
    controls::SpinEdit& first_correction;
    controls::SpinEdit& second_correction;
    controls::Label& first_label;
    controls::Label& second_label;
  };
  Side brightness_side();
  Side back_light_side();
  void refresh(const Side& side);
  static void enable_for_source(const Side& side, bool by_schedule);
};

}  // namespace tablo::display
