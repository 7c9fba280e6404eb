#include "display/auto_controls.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "app/program.h"
#include "base/local_time.h"
#include "base/text.h"
#include "display/schedule_file.h"

namespace tablo::display {

namespace {

constexpr const char* kScheduleFileName = "Shedule.shd";

// A decimal number as the controller times hold them; throws a conversion error that names the
// text.
int to_integer(std::string_view text) {
  const auto value = base::to_integer<int>(text, base::LeadingBlanks::skipped);
  if (!value)
    throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
  return *value;
}

// "hh:mm:ss" as a time of day.
controls::TimeOfDay parse_time(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':')
    throw std::runtime_error("'" + text + "' is not a valid time");
  const controls::TimeOfDay time{to_integer(text.substr(0, 2)), to_integer(text.substr(3, 2)),
                                 to_integer(text.substr(6, 2))};
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59)
    throw std::runtime_error("'" + text + "' is not a valid time");
  return time;
}

// A picker's time as a controller time: two-digit hour, minutes and seconds.
std::string time_text(controls::TimeOfDay time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

}  // namespace

TForm13::TForm13(app::Program& program) : program_(program) {
  set_caption("Auto Controls");
  set_fixed_size(true);
  set_client_size(712, 230);

  const auto row = [](controls::TimePicker& picker, controls::Label& name, const char* caption,
                      controls::SpinEdit& correction, controls::Label& shift, int top) {
    picker.set_geometry({8, top, 73, 21});
    name.set_caption(caption);
    name.set_geometry({86, top + 3, 120, 13});
    name.set_auto_size(true);
    correction.set_geometry({210, top, 49, 21});
    shift.set_caption("დროის წანაცვლება");
    shift.set_geometry({264, top + 3, 130, 13});
    shift.set_auto_size(true);
  };
  TntGroupBox1.set_caption("სიკაშკაშის ავტომატური მართვა");
  TntGroupBox1.set_framed(true);
  TntGroupBox1.set_geometry({8, 8, 696, 81});
  row(DateTimePicker1, Label15, "დილის დრო", SpinEdit8, Label25, 20);
  row(DateTimePicker2, Label16, "საღამოს დრო", SpinEdit9, Label26, 50);
  DateTimePicker1.set_time({8, 0, 0});
  DateTimePicker2.set_time({20, 0, 0});
  const std::vector<std::string> levels = {"Min", "25%", "50%", "75%", "100%"};
  ComboBox2.set_items(levels);
  ComboBox2.set_item_index(0);
  ComboBox2.set_geometry({404, 20, 60, 21});
  Label17.set_caption("დღის სიკაშკაშე");
  Label17.set_geometry({470, 23, 110, 13});
  Label17.set_auto_size(true);
  ComboBox4.set_items(levels);
  ComboBox4.set_item_index(0);
  ComboBox4.set_geometry({404, 50, 60, 21});
  Label18.set_caption("ღამის სიკაშკაშე");
  Label18.set_geometry({470, 53, 110, 13});
  Label18.set_auto_size(true);
  TntRadioGroup2.set_caption("ავტო რეჟიმი");
  TntRadioGroup2.set_items({"დროით", "გრაფიკით"});
  TntRadioGroup2.set_geometry({584, 12, 106, 62});

  GroupBox5.set_caption("განათების ავტომატური მართვა");
  GroupBox5.set_framed(true);
  GroupBox5.set_geometry({8, 96, 696, 81});
  row(DateTimePicker3, Label21, "გამორთვის დრო", SpinEdit6, Label23, 20);
  row(DateTimePicker4, Label22, "ჩართვის დრო", SpinEdit7, Label24, 50);
  DateTimePicker3.set_time({8, 0, 0});
  DateTimePicker4.set_time({20, 0, 0});
  TntRadioGroup1.set_caption("ავტო რეჟიმი");
  TntRadioGroup1.set_items({"დროით", "გრაფიკით"});
  TntRadioGroup1.set_geometry({584, 12, 106, 62});

  Button3.set_caption("გრაფიკის დათვალიერება");
  Button3.set_geometry({8, 182, 200, 25});
  Btn_Close_.set_caption("Close");
  Btn_Close_.set_geometry({629, 182, 75, 25});
  TntStatusBar1.set_panels({{"", 700, controls::Alignment::Left}});
  TntStatusBar1.set_geometry({0, client_height() - 19, client_width(), 19});

  TntRadioGroup1.on_click = [this] { TntRadioGroup1Click(); };
  TntRadioGroup2.on_click = [this] { TntRadioGroup2Click(); };
  SpinEdit8.on_change = [this] { TntRadioGroup2Click(); };
  SpinEdit9.on_change = [this] { TntRadioGroup2Click(); };
  app::TForm1& main = program_.Form1;
  DateTimePicker1.on_change = [this, &main] {
    main.Morning_Time = time_text(DateTimePicker1.time());
  };
  DateTimePicker2.on_change = [this, &main] {
    main.Evening_Time = time_text(DateTimePicker2.time());
  };
  DateTimePicker3.on_change = [this, &main] { main.OFF_Time = time_text(DateTimePicker3.time()); };
  DateTimePicker4.on_change = [this, &main] { main.ON_Time = time_text(DateTimePicker4.time()); };
  Button3.on_click = [this, &main] {
    std::error_code error;
    if (std::filesystem::exists(Schedule_File(), error))
      program_.services.open_in_viewer(Schedule_File());
  };
  Btn_Close_.on_click = [this] { hide(); };
  on_show = [this] { FormShow(); };
  on_hide = [this] { FormHide(); };
}

std::filesystem::path TForm13::Schedule_File() const {
  // The program folder, never the current one: a program started from the desktop menu runs in
  // the home folder.
  return program_.Form1.Program_Dir + kScheduleFileName;
}

TForm13::Side TForm13::brightness_side() {
  app::TForm1& main = program_.Form1;
  return {TntRadioGroup2,    DateTimePicker1,   DateTimePicker2,
          main.Morning_Time, main.Evening_Time, SpinEdit8,
          SpinEdit9,         Label25,           Label26};
}

TForm13::Side TForm13::back_light_side() {
  app::TForm1& main = program_.Form1;
  return {TntRadioGroup1, DateTimePicker3, DateTimePicker4, main.OFF_Time, main.ON_Time,
          SpinEdit6,      SpinEdit7,       Label23,         Label24};
}

void TForm13::enable_for_source(const Side& side, bool by_schedule) {
  side.first_picker.set_enabled(!by_schedule);
  side.second_picker.set_enabled(!by_schedule);
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &side.first_correction, &side.second_correction, &side.first_label, &side.second_label})
    c->set_enabled(by_schedule);
}

void TForm13::Enable_For_Current_Modes() {
  enable_for_source(brightness_side(), TntRadioGroup2.item_index() == 1);
  enable_for_source(back_light_side(), TntRadioGroup1.item_index() == 1);
}

void TForm13::TntRadioGroup2Click() {
  refresh(brightness_side());
}

void TForm13::TntRadioGroup1Click() {
  refresh(back_light_side());
}

void TForm13::refresh(const Side& side) {
  // A failed refresh is reported and ends; whatever started it goes on.
  try {
    if (side.mode.item_index() != 1) {
      side.first_picker.set_time(parse_time(side.first_time));
      side.second_picker.set_time(parse_time(side.second_time));
      enable_for_source(side, false);
      return;
    }
    Button3.set_enabled(true);
    std::ifstream file(Schedule_File(), std::ios::binary);
    if (!file)
      throw std::runtime_error(std::string("Cannot open file \"") + kScheduleFileName + "\"");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const ScheduleReading schedule =
        Read_Schedule(text, base::local_time_text(program_.services.now(), "%m.%d"),
                      side.first_correction.value(), side.second_correction.value());
    if (!schedule.error.empty())
      throw std::runtime_error(schedule.error);
    if (schedule.today) {
      side.first_picker.set_time(schedule.today->first);
      side.second_picker.set_time(schedule.today->second);
    }
    enable_for_source(side, true);
  } catch (const std::exception& error) {
    program_.services.standard_error(error.what());
  }
}

void TForm13::FormShow() {
  app::TForm1& main = program_.Form1;
  settings::TForm2& dialog = program_.Form2;
  set_top(dialog.visible() ? dialog.top() + dialog.height() : main.top());
  set_left(main.width() + 20);
}

void TForm13::FormHide() {
  settings::TForm2& dialog = program_.Form2;
  if (dialog.visible())
    dialog.set_top(program_.Form1.top());
}

}  // namespace tablo::display
