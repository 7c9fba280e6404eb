#pragma once

#include <filesystem>
#include <string>

#include "controls/controls.h"
#include "link/controller_fields.h"

namespace tablo::app {
class Program;
}

namespace tablo::display {

// Automatic brightness and back-light: the four controller times, their corrections, the day and
// night levels and the two auto modes.
class AutoControlsDialog : public controls::Window {
  app::Program& program_;

 public:
  explicit AutoControlsDialog(app::Program& program);

  // ---- Brightness ----
  controls::Panel brightness_group{this};
  controls::TimePicker morning_picker{&brightness_group};
  controls::Label morning_label{&brightness_group};
  controls::SpinEdit morning_correction{&brightness_group, -127, 128, 0};
  controls::Label morning_correction_label{&brightness_group};
  controls::ComboBox day_brightness{&brightness_group};
  controls::Label day_brightness_label{&brightness_group};
  controls::TimePicker evening_picker{&brightness_group};
  controls::Label evening_label{&brightness_group};
  controls::SpinEdit evening_correction{&brightness_group, -127, 128, 0};
  controls::Label evening_correction_label{&brightness_group};
  controls::ComboBox night_brightness{&brightness_group};
  controls::Label night_brightness_label{&brightness_group};
  controls::RadioGroup brightness_mode{&brightness_group};  // brightness auto mode

  // ---- Back-light ----
  controls::Panel back_light_group{this};
  controls::TimePicker off_picker{&back_light_group};
  controls::Label off_time_label{&back_light_group};
  controls::SpinEdit off_correction{&back_light_group, -127, 128, 0};
  controls::Label off_correction_label{&back_light_group};
  controls::TimePicker on_picker{&back_light_group};
  controls::Label on_time_label{&back_light_group};
  controls::SpinEdit on_correction{&back_light_group, -127, 128, 0};
  controls::Label on_correction_label{&back_light_group};
  controls::RadioGroup back_light_mode{&back_light_group};  // back-light auto mode

  controls::Button schedule_button{this};  // view the schedule
  controls::Button close_button{this};     // "Close"
  controls::StatusBar status_bar{this};

  void back_light_mode_clicked();
  void brightness_mode_clicked();
  // The command of the attempt under way, in the status bar.
  void show_command(const std::string& command) { status_bar.set_panel_text(0, command); }
  // Both sides again from the times and modes they show: back-light first.
  void refresh_sides();
  // The schedule can be viewed when its file exists.
  void offer_schedule();
  // The back-light side shows or not; the buttons and the window follow.
  void show_back_light_group(bool visible);
  // With a tablo that keeps its own time both sides offer their automatic modes; without, both
  // run by time.
  void offer_auto_modes(bool tablo_timed);
  // One selector chose its automatic item or a fixed one: the side of `mode` (the brightness or
  // the back-light mode) runs by schedule, or has no mode and is disabled.
  void offer_automatic_side(link::ControllerField mode, bool automatic);
  // The pickers show hours, minutes and seconds.
  void show_seconds();

  // ---- Its part of the controller's settings: the automatic sides, corrections and levels ----
  void fill_controller_settings(link::ControllerSettings& settings) const;
  // A mode's side follows its selector: at the automatic item it starts by time.
  void show_controller_field(const link::FieldRule& rule, const link::FieldValue& value);
  // Pickers for a side by time, its corrections for a side by schedule.
  void enable_for_current_modes();
  void window_shown();
  void window_hidden();
  // "Shedule.shd" in the program folder.
  std::filesystem::path schedule_file() const;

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
