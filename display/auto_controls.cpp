/*
 * Builds the window for automatic brightness and back-light and keeps its two sides in step with
 * the main window's controller times and with the schedule file. Each side (brightness with
 * morning and evening, back-light with off and on) is bundled by brightness_side or
 * back_light_side into a Side of references, and refresh takes a Side: by time it parses the main
 * window's "hh:mm:ss" strings into the pickers, by schedule it reads today's line of the schedule
 * file, shifted by the corrections. Picker edits write back into those main window strings, and
 * mode clicks and the brightness corrections rerun refresh. fill_controller_settings and
 * show_controller_field copy modes, corrections and level indexes to and from the controller
 * settings.
 */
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

// Used as it stands; schedule_file joins it to the program folder.
constexpr const char* kScheduleFileName = "Shedule.shd";
// The selector item that means by time; refresh treats every index but 1, including -1 for no
// item, as by time.
constexpr int kByTime = 0;
// The mode selectors sit in the right of their group, their caption below the group's frame
// line: Qt draws that line under the group's caption, 18 pixels down, not through its middle.
constexpr controls::Rect kModeGroupGeometry{584, 22, 106, 56};

// A decimal number as the controller times hold them; throws a conversion error that names the
// text.
int to_integer(std::string_view text) {
  const auto value = base::to_integer<int>(text, base::LeadingBlanks::skipped);
  // An empty result means the text is no number; the message quotes the text so the operator sees
  // which field failed.
  if (!value)
    throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
  return *value;
}

// "hh:mm:ss" as a time of day.
controls::TimeOfDay parse_time(const std::string& text) {
  // Length and separators are checked first, so the three substr calls always stay inside the
  // text: "08:00:00" gives {8, 0, 0}, while "8:00:00", being seven characters, is rejected.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':')
    throw std::runtime_error("'" + text + "' is not a valid time");
  const controls::TimeOfDay time{to_integer(text.substr(0, 2)), to_integer(text.substr(3, 2)),
                                 to_integer(text.substr(6, 2))};
  // The range check comes after parsing because to_integer takes any integer: "25:00:00" parses
  // but is rejected here, as is a negative field.
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59)
    throw std::runtime_error("'" + text + "' is not a valid time");
  return time;
}

// A picker's time as a controller time: two-digit hour, minutes and seconds.
std::string time_text(controls::TimeOfDay time) {
  char text[16];
  // %02d pads each field to two digits, so {8, 0, 0} becomes "08:00:00", the form parse_time reads
  // back.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

}  // namespace

AutoControlsDialog::AutoControlsDialog(app::Program& program) : program_(program) {
  set_caption("Auto Controls");
  set_fixed_size(true);
  set_client_size(712, 230);

  // Lays out one line of a side inside its group panel, so top is relative to the panel; the
  // correction's tooltip is built from the hint and the shift label reuses it.
  const auto row = [](controls::TimePicker& picker, controls::Label& name, const char* caption,
                      const char* hint, controls::SpinEdit& correction, controls::Label& shift,
                      int top) {
    picker.set_geometry({8, top, 73, 21});
    picker.set_tooltip(hint);
    name.set_caption(caption);
    name.set_tooltip(hint);
    name.set_geometry({86, top + 3, 120, 13});
    name.set_auto_size(true);
    correction.set_geometry({210, top, 49, 21});
    correction.set_tooltip(std::string(hint) + " shift, by schedule");
    shift.set_caption("დროის წანაცვლება");
    shift.set_tooltip(correction.tooltip());
    shift.set_geometry({264, top + 3, 130, 13});
    shift.set_auto_size(true);
  };
  brightness_group.set_caption("სიკაშკაშის ავტომატური მართვა");
  brightness_group.set_tooltip("Automatic brightness");
  brightness_group.set_framed(true);
  brightness_group.set_geometry({8, 8, 696, 81});
  // Rows sit at 20 and 50 in each 81-pixel group; the brightness group starts at 8 and the
  // back-light group at 96.
  row(morning_picker, morning_label, "დილის დრო", "Morning time", morning_correction,
      morning_correction_label, 20);
  row(evening_picker, evening_label, "საღამოს დრო", "Evening time", evening_correction,
      evening_correction_label, 50);
  // Placeholder times until refresh copies the main window's strings or today's schedule times in.
  morning_picker.set_time({8, 0, 0});
  evening_picker.set_time({20, 0, 0});
  // Five levels; fill_controller_settings stores the chosen index, so 0 is Min and 4 is 100%.
  const std::vector<std::string> levels = {"Min", "25%", "50%", "75%", "100%"};
  day_brightness.set_items(levels);
  day_brightness.set_item_index(0);
  day_brightness.set_geometry({404, 20, 60, 21});
  day_brightness_label.set_caption("დღის სიკაშკაშე");
  day_brightness_label.set_tooltip("Day brightness");
  day_brightness.set_tooltip(day_brightness_label.tooltip());
  day_brightness_label.set_geometry({470, 23, 110, 13});
  day_brightness_label.set_auto_size(true);
  night_brightness.set_items(levels);
  night_brightness.set_item_index(0);
  night_brightness.set_geometry({404, 50, 60, 21});
  night_brightness_label.set_caption("ღამის სიკაშკაშე");
  night_brightness_label.set_tooltip("Night brightness");
  night_brightness.set_tooltip(night_brightness_label.tooltip());
  night_brightness_label.set_geometry({470, 53, 110, 13});
  night_brightness_label.set_auto_size(true);
  brightness_mode.set_caption("ავტო რეჟიმი");
  brightness_mode.set_items({"დროით", "გრაფიკით"});
  brightness_mode.set_tooltip("Brightness auto mode: by time or by schedule");
  // Both selectors share one rectangle because each is placed relative to its own group panel.
  brightness_mode.set_geometry(kModeGroupGeometry);

  back_light_group.set_caption("განათების ავტომატური მართვა");
  back_light_group.set_tooltip("Automatic back-light");
  back_light_group.set_framed(true);
  back_light_group.set_geometry({8, 96, 696, 81});
  row(off_picker, off_time_label, "გამორთვის დრო", "Back-light off time", off_correction,
      off_correction_label, 20);
  row(on_picker, on_time_label, "ჩართვის დრო", "Back-light on time", on_correction,
      on_correction_label, 50);
  off_picker.set_time({8, 0, 0});
  on_picker.set_time({20, 0, 0});
  back_light_mode.set_caption("ავტო რეჟიმი");
  back_light_mode.set_items({"დროით", "გრაფიკით"});
  back_light_mode.set_tooltip("Back-light auto mode: by time or by schedule");
  back_light_mode.set_geometry(kModeGroupGeometry);

  schedule_button.set_caption("გრაფიკის დათვალიერება");
  schedule_button.set_tooltip("View the schedule (Shedule.shd)");
  schedule_button.set_geometry({8, 182, 200, 25});
  close_button.set_caption("Close");
  close_button.set_geometry({629, 182, 75, 25});
  status_bar.set_panels({{"", 700, controls::Alignment::Left}});
  // Uses the client size set above, so set_client_size must come first: the bar spans the full
  // width along the bottom 19 pixels.
  status_bar.set_geometry({0, client_height() - 19, client_width(), 19});

  back_light_mode.on_click = [this] { back_light_mode_clicked(); };
  brightness_mode.on_click = [this] { brightness_mode_clicked(); };
  // The brightness corrections shift the schedule times, so a change refreshes that side; by time
  // the refresh just reparses the main window's strings.
  morning_correction.on_change = [this] { brightness_mode_clicked(); };
  evening_correction.on_change = [this] { brightness_mode_clicked(); };
  app::MainWindow& main = program_.main_window;
  // Writes the picker back in the form parse_time accepts, so a later refresh by time shows the
  // edited value; main refers to a member of program_, which outlives the dialog.
  morning_picker.on_change = [this, &main] {
    main.morning_time = time_text(morning_picker.time());
  };
  evening_picker.on_change = [this, &main] {
    main.evening_time = time_text(evening_picker.time());
  };
  off_picker.on_change = [this, &main] { main.off_time = time_text(off_picker.time()); };
  on_picker.on_change = [this, &main] { main.on_time = time_text(on_picker.time()); };
  schedule_button.on_click = [this] {
    std::error_code error;
    // The error_code overload makes a failing check return false instead of throwing, so the
    // viewer simply does not open.
    if (std::filesystem::exists(schedule_file(), error))
      program_.services.open_in_viewer(schedule_file());
  };
  close_button.on_click = [this] { hide(); };
  on_show = [this] { window_shown(); };
  on_hide = [this] { window_hidden(); };
}

// The name is appended with no separator added, so program_folder has to end with one.
std::filesystem::path AutoControlsDialog::schedule_file() const {
  // The program folder, never the current one: a program started from the desktop menu runs in
  // the home folder.
  return program_.main_window.program_folder + kScheduleFileName;
}

// The references point into this dialog and the main window, so a Side must be used while both
// live; refresh uses it at once.
AutoControlsDialog::Side AutoControlsDialog::brightness_side() {
  app::MainWindow& main = program_.main_window;
  return {brightness_mode,    morning_picker,           evening_picker,
          main.morning_time,  main.evening_time,        morning_correction,
          evening_correction, morning_correction_label, evening_correction_label};
}

AutoControlsDialog::Side AutoControlsDialog::back_light_side() {
  app::MainWindow& main = program_.main_window;
  return {back_light_mode, off_picker,           on_picker,
          main.off_time,   main.on_time,         off_correction,
          on_correction,   off_correction_label, on_correction_label};
}

// Static because it touches only the Side: pickers are enabled exactly when by time, corrections
// and their labels exactly when by schedule.
void AutoControlsDialog::enable_for_source(const Side& side, bool by_schedule) {
  side.first_picker.set_enabled(!by_schedule);
  side.second_picker.set_enabled(!by_schedule);
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &side.first_correction, &side.second_correction, &side.first_label, &side.second_label})
    c->set_enabled(by_schedule);
}

void AutoControlsDialog::enable_for_current_modes() {
  enable_for_source(brightness_side(), brightness_mode.item_index() == 1);
  enable_for_source(back_light_side(), back_light_mode.item_index() == 1);
}

void AutoControlsDialog::brightness_mode_clicked() {
  refresh(brightness_side());
}

void AutoControlsDialog::back_light_mode_clicked() {
  refresh(back_light_side());
}

// Each refresh catches its own error, so a failure on the back-light side still lets the
// brightness side refresh.
void AutoControlsDialog::refresh_sides() {
  back_light_mode_clicked();
  brightness_mode_clicked();
}

void AutoControlsDialog::offer_schedule() {
  std::error_code error;
  schedule_button.set_enabled(std::filesystem::exists(schedule_file(), error));
}

// Buttons go 5 pixels under the lowest visible group: with the back-light group at 96 and 81 high
// they land at 182, where the constructor put them; the window height then adds the status bar and
// a 42-pixel margin.
void AutoControlsDialog::show_back_light_group(bool visible) {
  back_light_group.set_visible(visible);
  const controls::Panel& above = visible ? back_light_group : brightness_group;
  schedule_button.set_top(above.geometry().bottom() + 5);
  close_button.set_top(schedule_button.top());
  set_height(close_button.geometry().bottom() + status_bar.height() + 42);
}

void AutoControlsDialog::offer_auto_modes(bool tablo_timed) {
  // Without a tablo that keeps its own time, every picker and correction is enabled, and both
  // selectors are disabled and reset to by time; no refresh runs here.
  if (tablo_timed) {
    enable_for_current_modes();
    back_light_mode.set_enabled(true);
    brightness_mode.set_enabled(true);
    return;
  }
  for (controls::Control* c : std::initializer_list<controls::Control*>{
           &morning_picker, &evening_picker, &off_picker, &on_picker, &off_correction,
           &on_correction, &morning_correction, &evening_correction, &off_correction_label,
           &on_correction_label, &morning_correction_label, &evening_correction_label})
    c->set_enabled(true);
  back_light_mode.set_enabled(false);
  brightness_mode.set_enabled(false);
  back_light_mode.set_item_index(0);
  brightness_mode.set_item_index(0);
}

void AutoControlsDialog::offer_automatic_side(link::ControllerField mode, bool automatic) {
  constexpr int kBySchedule = 1;
  const bool brightness = mode == link::ControllerField::BrightnessMode;
  controls::RadioGroup& side = brightness ? brightness_mode : back_light_mode;
  // Not automatic means index -1, no item chosen, and the whole group panel is disabled with it.
  side.set_item_index(automatic ? kBySchedule : -1);
  side.set_enabled(automatic);
  (brightness ? brightness_group : back_light_group).set_enabled(automatic);
}

void AutoControlsDialog::show_seconds() {
  for (controls::TimePicker* picker : {&morning_picker, &evening_picker, &off_picker, &on_picker})
    picker->set_display_format("HH:mm:ss");
}

void AutoControlsDialog::fill_controller_settings(link::ControllerSettings& settings) const {
  using F = link::ControllerField;
  // A side with no chosen item is stored as -1; the levels are stored as their combo box indexes.
  settings[F::BrightnessMode].side = brightness_mode.item_index();
  settings[F::BackLightMode].side = back_light_mode.item_index();
  settings[F::MorningCorrection].number = morning_correction.value();
  settings[F::EveningCorrection].number = evening_correction.value();
  settings[F::OffCorrection].number = off_correction.value();
  settings[F::OnCorrection].number = on_correction.value();
  settings[F::MorningBrightness].number = day_brightness.item_index();
  settings[F::EveningBrightness].number = night_brightness.item_index();
}

void AutoControlsDialog::show_controller_field(const link::FieldRule& rule,
                                               const link::FieldValue& value) {
  using F = link::ControllerField;
  // A number at or past the rule's automatic item first selects by time; a side carried in the
  // value then overrides that, so with both present the side wins.
  const auto show_side = [&rule, &value](controls::RadioGroup& side) {
    if (value.number >= rule.automatic_item())
      side.set_item_index(kByTime);
    if (value.side)
      side.set_item_index(*value.side);
  };
  switch (rule.field) {
    case F::BrightnessMode:
      show_side(brightness_mode);
      break;
    case F::BackLightMode:
      show_side(back_light_mode);
      break;
    case F::MorningCorrection:
      morning_correction.set_value(value.number);
      break;
    case F::EveningCorrection:
      evening_correction.set_value(value.number);
      break;
    case F::OffCorrection:
      off_correction.set_value(value.number);
      break;
    case F::OnCorrection:
      on_correction.set_value(value.number);
      break;
    case F::MorningBrightness:
      // The number is used directly as the level's item index.
      day_brightness.set_item_index(value.number);
      break;
    case F::EveningBrightness:
      night_brightness.set_item_index(value.number);
      break;
    default:
      break;
  }
}

void AutoControlsDialog::refresh(const Side& side) {
  // A failed refresh is reported and ends; whatever started it goes on.
  try {
    // By time: if the first string parses but the second throws, the first picker has already
    // changed and the enables stay as they were.
    if (side.mode.item_index() != 1) {
      side.first_picker.set_time(parse_time(side.first_time));
      side.second_picker.set_time(parse_time(side.second_time));
      enable_for_source(side, false);
      return;
    }
    schedule_button.set_enabled(true);
    std::ifstream file(schedule_file(), std::ios::binary);
    if (!file)
      throw std::runtime_error(std::string("Cannot open file \"") + kScheduleFileName + "\"");
    // Read whole in binary so read_schedule's line splitting sees the file's own line ends.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Today's date comes from services.now() as "%m.%d", so 5 March gives "03.05", matched against
    // columns 1-5; the corrections are minutes, so a 07:30 entry with -45 becomes 06:45.
    const ScheduleReading schedule =
        read_schedule(text, base::local_time_text(program_.services.now(), "%m.%d"),
                      side.first_correction.value(), side.second_correction.value());
    if (!schedule.error.empty())
      throw std::runtime_error(schedule.error);
    // With no line for today the pickers keep their times, but the side is still switched to its
    // corrections.
    if (schedule.today) {
      side.first_picker.set_time(schedule.today->first);
      side.second_picker.set_time(schedule.today->second);
    }
    enable_for_source(side, true);
  } catch (const std::exception& error) {
    // The error text goes to standard error rather than up to the caller.
    program_.services.standard_error(error.what());
  }
}

void AutoControlsDialog::window_shown() {
  app::MainWindow& main = program_.main_window;
  settings::SettingsDialog& dialog = program_.settings_dialog;
  // Stacks under the settings dialog when that is visible, otherwise aligns with the main window's
  // top; it always sits 20 pixels right of the main window's width.
  set_top(dialog.visible() ? dialog.top() + dialog.height() : main.top());
  set_left(main.width() + 20);
}

void AutoControlsDialog::window_hidden() {
  settings::SettingsDialog& dialog = program_.settings_dialog;
  // Undoes the stacking: the settings dialog returns to the main window's top.
  if (dialog.visible())
    dialog.set_top(program_.main_window.top());
}

}  // namespace tablo::display
