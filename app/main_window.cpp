/*
 * Lays out and runs the main window: ten price rows, each with a label, an edit and a check box,
 * plus the brightness and back-light selectors and the read and write buttons. Typing in a row
 * goes through slot_changed, which reformats the text, keeps value_fields in step and saves the
 * data file unless a caller or the auto-load setting turns that off. Every exchange with the tablo
 * runs inside an ExchangeScope, whose depth counter lets only the outermost scope hold and release
 * the other starters. Three timers drive the rest: a start-up that runs once, a clock tick that
 * also reads unsolicited lines from the port, and an auto-load of the data file;
 * transaction_started and transaction_ended pause and resume the last two. Test mode remembers the
 * values and damage marks when it begins and puts them back when it ends, deferred to the end of
 * any exchange under way.
 */
#include "app/main_window.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/program.h"
#include "base/atomic_file.h"
#include "base/local_time.h"
#include "base/scope_exit.h"
#include "history/history.h"

namespace tablo::app {

namespace {

using namespace std::chrono_literals;

// Used both to build the menu item and, in ExchangeScope, to find it by caption, so the two always
// agree.
constexpr const char* kLoadMenuCaption = "Load  data File";
constexpr const char* kLaidOutCaption = "\"KESTA\" LTD. Tesmar Transport v1.11";
// Row r sits 30 × (r − 1) pixels below row 1, so row 4 is 90 pixels lower.
constexpr int kRowPitch = 30;
constexpr int kStartUpHeight = 285;
// A device that streams without pause must not keep the reader of unsolicited lines from
// returning to the operator.
constexpr int kMaxBytesPerReaderTick = 4096;
// The background of an edit whose text came from a damaged line of the data file.
constexpr controls::Color kDamagedSlotColor = 0x00C0C0FF;
// The selectors' items in English: with a tablo that keeps its own time they offer "Auto".
constexpr const char* kBrightnessHint = "Brightness: Min, 25%, 50%, 75%, 100% or Auto";
// Offered when the tablo does not keep its own time, so the automatic item is left out.
constexpr const char* kFixedBrightnessHint = "Brightness: Min, 25%, 50%, 75% or 100%";
constexpr const char* kBackLightHint = "Back-light: Off, On or Auto";
constexpr const char* kFixedBackLightHint = "Back-light: Off or On";

controls::Font make_font(const char* family, int pixel_size, bool bold, controls::Color color) {
  return {family, pixel_size, bold, color};
}

}  // namespace

MainWindow::MainWindow(Program& program)
    : program_(program),
      services_(program.services),
      auto_load_timer(program.services, 1000ms, false),
      timeout_timer(program.services, 10ms, false),
      start_up_timer(program.services, 100ms, true),
      clock_timer(program.services, 1000ms, true) {
  build_menu();
  lay_out_design();

  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    controls::Edit& edit = price_rows[slot - 1].edit;
    // Each lambda captures its own slot number by value, so the same three handlers serve all ten
    // edits.
    edit.on_change = [this, slot] { slot_changed(slot); };
    edit.on_click = [this, slot] { slot_clicked(slot); };
    edit.on_key_press = [this, slot](char key) { slot_key_pressed(slot, key); };
  }
  // Check boxes are wired in pairs for each of five rows r: index 2r−2 is slot 2r−1 and index 2r−1
  // is slot 2r, so r = 3 covers slots 5 and 6.
  for (int row = 1; row <= 5; ++row) {
    price_rows[2 * row - 2].check.on_click = [this, row] { apply_odd_slot_check(row); };
    price_rows[2 * row - 1].check.on_click = [this, row] { apply_even_slot_check(row); };
  }
  // Each starter of an exchange refuses while another runs: the transaction pumps messages.
  write_button.on_click = [this] {
    if (!exchange_running())
      write_prices();
  };
  read_button.on_click = [this] {
    if (!exchange_running())
      read_tablo();
  };
  brightness.on_click = [this] { brightness_chosen(); };
  back_light.on_click = [this] { back_light_chosen(); };
  on_close = [this] { shut_down(); };
  on_resize = [this] { fit_to_product_count(); };
  // The auto-load reloads the file only while the setting asks for it and no exchange is running.
  auto_load_timer.on_tick = [this] {
    if (program_.settings_dialog.auto_load() && !exchange_running())
      load_data_file();
  };
  start_up_timer.on_tick = [this] { start_up(); };
  clock_timer.on_tick = [this] { clock_tick(); };

  // Runs once the handlers are wired, so start_up later finds program_folder and data_file_name
  // already set.
  set_initial_state();
}

std::array<MainWindow::PriceRow, link::kSlotCount> MainWindow::make_price_rows() {
  return [this]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<PriceRow, link::kSlotCount>{
        {PriceRow{price_labels_[I], price_edits_[I], price_checks_[I]}...}};
  }
  (std::make_index_sequence<link::kSlotCount>{});
}

void MainWindow::lay_out_design() {
  set_caption(kCaption);
  set_fixed_size(true);
  set_geometry({20, 20, 0, 0});
  set_font(make_font("MS Sans Serif", 11, false, controls::kColorWindowText));

  price_panel.set_geometry({8, 8, 353, 305});
  for (int row = 1; row <= link::kSlotCount; ++row) {
    controls::Label& label = price_rows[row - 1].label;
    // Scalable, unlike the bitmap face of the window font.
    label.set_font(make_font("Tahoma", 21, true, controls::kColorNavy));
    label.set_auto_size(true);
    label.set_width(200);
    label.set_height(25);
    controls::Edit& edit = price_rows[row - 1].edit;
    edit.set_font(make_font("Tahoma", 21, true, controls::kColorMaroon));
    edit.set_text("1.0000");
    place_row(row);
  }
  // Edits 9 and 10 start disabled, and slots 1, 3, 5 and 7 start checked.
  price_rows[8].edit.set_enabled(false);
  price_rows[9].edit.set_enabled(false);
  for (controls::CheckBox* box :
       {&price_rows[0].check, &price_rows[2].check, &price_rows[4].check, &price_rows[6].check})
    box->set_checked(true);
  currency_panel.set_visible(false);

  button_panel.set_geometry({8, 344, 297, 153});
  progress_bar.set_geometry({8, 4, 273, 13});
  progress_bar.set_range(0, link::CommandLink::kProgressMaximum);
  write_button.set_geometry({8, 24, 89, 25});
  write_button.set_caption("ჩაწერა");
  write_button.set_tooltip("Write the prices to the tablo");
  write_button.set_enabled(false);
  read_button.set_geometry({104, 24, 81, 25});
  read_button.set_caption("წაკითხვა");
  read_button.set_tooltip("Read the prices and settings from the tablo");
  clock_button.set_geometry({200, 24, 81, 25});
  clock_button.set_caption("საათი");
  clock_button.set_tooltip("Clock");
  clock_button.set_visible(false);
  brightness.set_geometry({8, 48, 273, 41});
  brightness.set_caption("სიკაშკაშე");
  // Six items, the last one automatic; offer_choices later rebuilds both lists from the hidden
  // labels' captions.
  brightness.set_items({"მინ", "25%", "50%", "75%", "100%", "ავტო"});
  brightness.set_tooltip(kBrightnessHint);
  brightness.set_columns(6);
  back_light.set_geometry({8, 88, 273, 41});
  back_light.set_caption("განათება");
  back_light.set_items({"გამორთული", "ჩართული", "ავტო"});
  back_light.set_tooltip(kBackLightHint);
  back_light.set_columns(3);
  clock_label.set_geometry({8, 136, 60, 13});
  clock_label.set_auto_size(true);
  clock_label.set_font(make_font("MS Sans Serif", 11, true, controls::kColorWindowText));
  clock_label.set_caption(" ");

  min_label.set_caption("მინ");
  min_label.set_tooltip("Min");
  auto_label.set_caption("ავტო");
  auto_label.set_tooltip("Auto");
  off_label.set_caption("გამორთული");
  off_label.set_tooltip("Off");
  on_label.set_caption("ჩართული");
  on_label.set_tooltip("On");
  // These four labels are never shown; they only hold the captions that offer_choices reads back.
  for (controls::Label* hidden : {&min_label, &auto_label, &off_label, &on_label})
    hidden->set_visible(false);

  // Panel 0 carries the main status text; show_exchange_result clears panels 1 and 2 after a
  // failed settings exchange. The widths add up to 377, the window width fit_to_product_count
  // sets.
  status_bar.set_panels({{"", 210, controls::Alignment::Left},
                         {"", 67, controls::Alignment::Center},
                         {"", 45, controls::Alignment::Center},
                         {"", 55, controls::Alignment::Center}});
  set_client_size(370, 536);
  // The status bar sits in the bottom 26 pixels of the client area.
  status_bar.set_geometry({0, client_height() - 26, client_width(), 26});
}

void MainWindow::build_menu() {
  using controls::MenuItem;
  Program& program = program_;
  set_menu({
      MenuItem{"File",
               true,
               true,
               {},
               {
                   MenuItem{"Show data File", true, true, [this] { show_data_file(); }, {}},
                   MenuItem{kLoadMenuCaption,
                            true,
                            true,
                            [this] {
                              // Loading is refused while an exchange runs, in the same way as the
                              // read and write buttons.
                              if (!exchange_running())
                                load_data_file();
                            },
                            {}},
                   MenuItem{"Save data File", true, true, [this] { save_data_file(); }, {}},
                   MenuItem{"Exit", true, true, [this] { close(); }, {}},
               }},
      MenuItem{
          "Tools",
          true,
          true,
          {},
          {
              MenuItem{"Settings", true, true, [&program] { program.settings_dialog.show(); }, {}},
              MenuItem{"Auto mode controls",
                       true,
                       true,
                       [&program] { program.auto_controls.show(); },
                       {}},
              MenuItem{"Test",
                       true,
                       true,
                       [this, &program] {
                         settings::TestPatternDialog& test = program.test_dialog;
                         // The test dialog opens right below the main window, with the same left
                         // edge and width and its own height.
                         test.set_geometry({left(), top() + height(), width(), test.height()});
                         test.show();
                       },
                       {}},
              MenuItem{"Tablo viev", false, true, {}, {}},
              MenuItem{"History", true, true, [this] { show_history(); }, {}},
          }},
      MenuItem{"About",
               true,
               true,
               [&program] {
                 settings::AboutBox about(program.main_window.program_folder);
                 program.services.show_modal(about);
               },
               {}},
  });
}

void MainWindow::show_history() {
  // The names array must hold exactly one caption per slot.
  static_assert(std::tuple_size_v<controls::ProductNames> == link::kSlotCount);
  controls::ProductNames names;
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    names[slot - 1] = price_rows[slot - 1].label.caption();
  services_.show_history(std::filesystem::path(program_folder) / history::kHistoryFileName, names);
}

// ---- Start-up and shut-down ----

void MainWindow::set_initial_state() {
  // starting_up stays true until the scope exit in start_up clears it.
  starting_up = true;
  data_file_name = kDataFileName;
  morning_time = evening_time = off_time = on_time = "00:00:00";
  std::string folder = program_.program_dir.string();
  // This adds a trailing separator, so program_folder plus a file name forms a path; an empty
  // directory becomes "/".
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  program_folder = folder;
}

void MainWindow::start_up() {
  // Whatever fails on the way, saving must not stay switched off for the rest of the run.
  const base::ScopeExit start_up_over([this] { starting_up = false; });
  set_height(kStartUpHeight);
  // Switched off on its first tick, so start_up runs only once.
  start_up_timer.set_enabled(false);
  // Saves killed half-way (a crash, a power cut) leave their temporary files behind.
  base::remove_stale_temporaries(settings_file());
  base::remove_stale_temporaries(data_file());
  // Settings are loaded before the settings dialog is shown the link settings they contain.
  load_settings();

  settings::SettingsDialog& settings = program_.settings_dialog;
  settings.show_link_settings(link_settings);
  settings.port_changed();

  // value_fields takes the edits' texts as they stand after the load, so the first formatting in
  // slot_changed compares against them.
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    value_fields[slot] = price_rows[slot - 1].edit.text();
  // With previous_data empty, the first data-file load that yields any text counts as a change,
  // which lets send_if_changed send it.
  current_data.clear();
  previous_data.clear();
  program_.auto_controls.show_seconds();
  settings.protocol_panel_clicked();
}

void MainWindow::shut_down() {
  // A configuration that cannot be written is reported, but must not keep the operator from
  // leaving the program; both saves write the same file, so one box says it all.
  std::string failure;
  // Both saves run even if the first one throws; only the first failure's text is kept.
  for (void (MainWindow::*save)() :
       {&MainWindow::save_settings, &MainWindow::save_controller_settings}) {
    try {
      (this->*save)();
    } catch (const std::exception& error) {
      if (failure.empty())
        failure = error.what();
    }
  }
  if (!failure.empty())
    services_.standard_error(failure);
  // Set before the exchange is abandoned, so a resize arriving during the quit does not lay the
  // window out again.
  closing = true;
  // The window may close in the middle of an exchange, whose waits pump messages: the exchange
  // ends unanswered and shows no more windows, so the program ends at once.
  program_.command_link.abandon();
  services_.request_quit();
}

void MainWindow::clock_tick() {
  // On each tick the label shows local time as hours, minutes and seconds.
  clock_label.set_caption(base::local_time_text(services_.now(), "%H:%M:%S"));
  link::LineAssembler& line = program_.command_link.line;
  // Reading stops at the first missing byte or after kMaxBytesPerReaderTick bytes.
  for (int bytes = 0; bytes < kMaxBytesPerReaderTick; ++bytes) {
    const auto byte = program_.ports.read_byte(port_handle);
    if (!byte)
      break;
    // push returns false until a line is complete. A complete line is logged unless empty, then
    // the assembler is reset for the next line.
    if (!line.push(*byte))
      continue;
    if (!line.line().empty())
      program_.settings_dialog.log_line(line.line());
    line.reset();
    // Messages are pumped after each completed line.
    services_.process_events();
  }
}

// ---- Brightness and back-light selectors ----

bool MainWindow::brightness_automatic() const {
  // An item at or past the rule's automatic item counts as automatic.
  return brightness.item_index() >=
         link::field_rule(link::ControllerField::BrightnessMode).automatic_item();
}

bool MainWindow::back_light_automatic() const {
  return back_light.item_index() >=
         link::field_rule(link::ControllerField::BackLightMode).automatic_item();
}

void MainWindow::brightness_chosen() {
  // Ignored while settings are being loaded or sent, when the values come from the program and not
  // the operator, and when nothing is selected.
  if (settings_loading || settings_sending || brightness.item_index() < 0)
    return;
  show_automatic_side(link::ControllerField::BrightnessMode, brightness_automatic(),
                      back_light_automatic());
}

void MainWindow::back_light_chosen() {
  if (settings_loading || settings_sending || back_light.item_index() < 0)
    return;
  show_automatic_side(link::ControllerField::BackLightMode, back_light_automatic(),
                      brightness_automatic());
}

void MainWindow::show_automatic_side(link::ControllerField mode, bool automatic,
                                     bool other_side_automatic) {
  program_.auto_controls.offer_automatic_side(mode, automatic);
  // The dialog opens for an automatic choice, but closes only when neither selector is automatic.
  // If brightness stays automatic and back-light goes from automatic to on, it stays open.
  if (automatic) {
    program_.auto_controls.show();
  } else if (!other_side_automatic) {
    program_.auto_controls.hide();
  }
}

void MainWindow::offer_choices(bool tablo_timed, int brightness_item, int back_light_item) {
  if (tablo_timed) {
    // A timed tablo gets the automatic item in both lists; the texts come from the hidden labels.
    brightness.set_items({min_label.caption(), "25%", "50%", "75%", "100%", auto_label.caption()});
    brightness.set_tooltip(kBrightnessHint);
    brightness.set_columns(6);
    back_light.set_items({off_label.caption(), on_label.caption(), auto_label.caption()});
    back_light.set_tooltip(kBackLightHint);
    back_light.set_columns(3);
  } else {
    brightness.set_items({min_label.caption(), "25%", "50%", "75%", "100%"});
    brightness.set_tooltip(kFixedBrightnessHint);
    brightness.set_columns(5);
    back_light.set_items({off_label.caption(), on_label.caption()});
    back_light.set_tooltip(kFixedBackLightHint);
    back_light.set_columns(2);
  }
  const auto count = [](const controls::RadioGroup& group) {
    return static_cast<int>(group.items().size());
  };
  // Each index is kept only if it fits the new list; brightness item 5, the automatic one, in the
  // five-item list becomes -1, nothing chosen.
  brightness.set_item_index(brightness_item < count(brightness) ? brightness_item : -1);
  back_light.set_item_index(back_light_item < count(back_light) ? back_light_item : -1);
}

void MainWindow::show_brightness_selector(bool visible) {
  brightness.set_visible(visible);
}

void MainWindow::show_back_light_selector(bool visible) {
  back_light.set_visible(visible);
  // The panel ends 25 pixels below the back-light selector's lower edge, or 25 below its top when
  // the selector is hidden.
  button_panel.set_height((visible ? back_light.geometry().bottom() : back_light.top()) + 25);
}

void MainWindow::offer_read(bool offered) {
  read_button.set_visible(offered);
}

void MainWindow::transaction_started() {
  // The clock tick reads the port into command_link's own line assembler, so it stops for the
  // length of a transaction, as does the auto-load.
  clock_timer.set_enabled(false);
  auto_load_timer.set_enabled(false);
}

void MainWindow::transaction_ended() {
  // Auto-load resumes only if the setting still asks for it; the clock always resumes.
  if (program_.settings_dialog.auto_load())
    auto_load_timer.set_enabled(true);
  clock_timer.set_enabled(true);
}

void MainWindow::pause_auto_load() {
  auto_load_timer.set_enabled(false);
}

void MainWindow::show_product_names(const std::array<std::string, link::kSlotCount>& names) {
  for (int row = 1; row <= link::kSlotCount; ++row)
    price_rows[row - 1].label.set_caption(names[row - 1]);
}

void MainWindow::arrange_buttons() {
  // With a 273-pixel progress bar each button is (273 − 20) / 2 = 126 wide, and read starts 126 +
  // 20 = 146 pixels right of write.
  const int width = (progress_bar.width() - 20) / 2;
  write_button.set_width(width);
  read_button.set_width(width);
  write_button.set_left(progress_bar.left());
  read_button.set_left(progress_bar.left() + write_button.width() + 20);
}

// ---- Value slots ----

int MainWindow::digit_count() const {
  return program_.settings_dialog.digits();
}

void MainWindow::slot_changed(int slot) {
  // set_text below fires on_change again; the guard makes that nested call return at once.
  if (slot_change_guard_)
    return;
  slot_change_guard_ = true;
  const base::ScopeExit release([this] { slot_change_guard_ = false; });

  // The operator's own key puts a value of theirs into a damaged slot.
  if (std::exchange(typed_slot_, 0) == slot && damaged_lines[slot]) {
    damaged_lines[slot].reset();
    show_damage_marks();
  }
  controls::Edit& edit = price_rows[slot - 1].edit;
  int caret = edit.caret();
  std::string work = edit.text();
  // format_value rewrites the text and the caret in place, using the slot's previous value, the
  // last key and the digit count.
  link::format_value(work, caret, value_fields[slot], last_key, digit_count());
  edit.set_text(work);
  edit.set_caret(caret);
  // Read back from the edit after set_text, so value_fields holds exactly what is shown.
  value_fields[slot] = edit.text();
  // Saving is skipped when set_slot_text asked for that, or while auto-load is on.
  if (slot_change_saves_ && !program_.settings_dialog.auto_load())
    save_data_file();
}

void MainWindow::set_slot_text(int slot, const std::string& text, bool save_data_file) {
  // The operator's last key belongs to the last typing, not to this text.
  last_key = '\0';
  // Cleared as well, so the change that set_text fires does not count as typing.
  typed_slot_ = 0;
  // The new text replaces whatever a damaged line showed, so its mark goes; load_data_file sets
  // the marks again after its edits.
  if (damaged_lines[slot]) {
    damaged_lines[slot].reset();
    show_damage_marks();
  }
  slot_change_saves_ = save_data_file;
  // Restored even if set_text throws, so later typing saves again.
  const base::ScopeExit restore([this] { slot_change_saves_ = true; });
  price_rows[slot - 1].edit.set_text(text);
}

void MainWindow::retype_values(bool widened) {
  // Widening appends a 0 to every text before each slot is reformatted with the new digit count.
  if (widened) {
    for (PriceRow& row : price_rows)
      row.edit.set_text(row.edit.text() + "0");
  }
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    slot_changed(slot);
}

int MainWindow::first_damaged_slot() const {
  // An unchecked slot goes out as zeros whatever it shows.
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    // Returns the first checked, damaged slot in slot order, or 0 if there is none; if slots 2 and
    // 5 are damaged and 2 is unchecked, the result is 5.
    if (damaged_lines[slot] && price_rows[slot - 1].check.checked())
      return slot;
  }
  return 0;
}

void MainWindow::show_damage_marks() {
  // Every edit is repainted, so a mark cleared on one slot goes even when others stay marked.
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    price_rows[slot - 1].edit.set_color(damaged_lines[slot] ? kDamagedSlotColor
                                                            : controls::kColorWindow);
}

void MainWindow::slot_clicked(int slot) {
  controls::Edit& edit = price_rows[slot - 1].edit;
  // A text starting with 0 gets its caret at the front.
  if (!edit.text().empty() && edit.text().front() == '0')
    edit.set_caret(0);
}

void MainWindow::slot_key_pressed(int slot, char key) {
  // Recorded for slot_changed, which takes them on the change this key causes.
  last_key = key;
  typed_slot_ = slot;
}

// ---- Test patterns ----

void MainWindow::begin_test_mode() {
  // Opened again before a close could end it (an exchange ran): the edits hold a pattern, and the
  // values remembered at the first opening are still the ones to give back.
  if (test_mode) {
    test_end_pending_ = false;
    return;
  }
  // Saved before test_mode is set, because save_data_file writes nothing in test mode.
  save_data_file();
  remember_test_values();
  // A new test starts with no pattern written yet.
  test_pattern_written_ = false;
  test_mode = true;
}

void MainWindow::remember_test_values() {
  // Values and damage marks are copied together, so end_test_mode restores them as a pair.
  test_values_ = value_fields;
  test_damaged_lines_ = damaged_lines;
}

void MainWindow::end_test_mode() {
  if (!test_mode)
    return;
  // The upload under way compares and reports what it sent; the values go back after it.
  if (exchange_running()) {
    // The scope of the running exchange calls end_test_mode again when it closes.
    test_end_pending_ = true;
    return;
  }
  test_end_pending_ = false;
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    // Restoring passes false, so the data file is not saved during the restore.
    set_slot_text(slot, test_values_[slot], false);
    // An edit whose text did not change would keep what a read in test mode put behind it.
    value_fields[slot] = price_rows[slot - 1].edit.text();
  }
  // The marks are replaced after the edits, because set_slot_text clears them.
  damaged_lines = test_damaged_lines_;
  show_damage_marks();
  test_mode = false;
  // After a written pattern, the status bar says so once test mode has ended.
  if (test_pattern_written_)
    status_bar.set_panel_text(0, kTestPatternShown);
}

void MainWindow::apply_odd_slot_check(int row) {
  const int slot = 2 * row - 1;
  // The check's state enables or disables both the edit and the label of its slot.
  const bool checked = price_rows[slot - 1].check.checked();
  price_rows[slot - 1].edit.set_enabled(checked);
  price_rows[slot - 1].label.set_enabled(checked);
}

void MainWindow::apply_even_slot_check(int row) {
  const int slot = 2 * row;
  const bool checked = price_rows[slot - 1].check.checked();
  price_rows[slot - 1].edit.set_enabled(checked);
  price_rows[slot - 1].label.set_enabled(checked);
}

// ---- Exchanges ----

MainWindow::ExchangeScope::ExchangeScope(MainWindow& form) : form_(form) {
  // Only the outermost scope holds the starters; a nested scope only raises the depth.
  if (form_.exchange_depth_++ > 0)
    return;
  form_.program_.test_dialog.hold_patterns();
  form_.program_.settings_dialog.hold_exchange_starters();
  const controls::MenuItem* load = form_.find_menu_item(kLoadMenuCaption);
  // A missing item counts as enabled, so the end of the exchange switches it back on.
  load_menu_enabled_ = load == nullptr || load->enabled;
  form_.set_menu_item_enabled(kLoadMenuCaption, false);
}

MainWindow::ExchangeScope::~ExchangeScope() {
  // Only the outermost scope's end releases the starters and restores the menu item.
  if (--form_.exchange_depth_ > 0)
    return;
  form_.program_.test_dialog.release_patterns();
  form_.program_.settings_dialog.release_exchange_starters();
  form_.set_menu_item_enabled(kLoadMenuCaption, load_menu_enabled_);
  // A test-mode end asked for during the exchange runs now that the last scope is closing.
  if (form_.test_end_pending_)
    form_.end_test_mode();
}

link::CommandResult MainWindow::run_command(std::string command) {
  const settings::SettingsDialog& dialog = program_.settings_dialog;
  // The checksum and one-way options are read from the settings dialog afresh for each command.
  return program_.command_link.run(std::move(command),
                                   {.checksums = dialog.checksums(), .one_way = dialog.one_way()});
}

// ---- Layout ----

void MainWindow::place_row(int row) {
  // An auto-sized label keeps the size its caption gives it.
  const int pitch = kRowPitch * (row - 1);
  // The row's offset is 30 × (row − 1): row 3 puts its label and check at top 75 and its edit at
  // 70.
  price_rows[row - 1].label.set_left(10);
  price_rows[row - 1].label.set_top(15 + pitch);
  price_rows[row - 1].edit.set_geometry({232, 10 + pitch, 81, 33});
  price_rows[row - 1].check.set_geometry({320, 15 + pitch, 25, 17});
}

void MainWindow::fit_to_product_count() {
  // Once shut-down has begun, the layout is left as it is.
  if (closing)
    return;
  set_caption(kLaidOutCaption);
  program_.tablo_type.choose_price_tablo();
  currency_panel.set_visible(false);
  // Every row is shown and placed first, so raising the product count brings back rows hidden
  // earlier.
  for (int row = 1; row <= link::kSlotCount; ++row) {
    place_row(row);
    price_rows[row - 1].label.set_visible(true);
    price_rows[row - 1].edit.set_visible(true);
    price_rows[row - 1].check.set_visible(true);
  }
  // This is the height with all ten rows, 24 + 300 = 324; each hidden row takes 30 off, so 4
  // products give 144.
  int panel_height = 24 + kRowPitch * link::kSlotCount;
  const int products = program_.settings_dialog.products();
  // Row 1 always stays, even with a product count below 1.
  for (int row = 2; row <= link::kSlotCount; ++row) {
    if (products < row) {
      price_rows[row - 1].label.set_visible(false);
      price_rows[row - 1].edit.set_visible(false);
      price_rows[row - 1].check.set_visible(false);
      panel_height -= kRowPitch;
    }
  }
  price_panel.set_height(panel_height);
  button_panel.set_top(price_panel.top() + price_panel.height() + 5);
  constexpr int kStatusBarHeight = 26;
  // The window height is the two panels, the 26-pixel status bar and 70 pixels more.
  set_height(price_panel.height() + button_panel.height() + kStatusBarHeight + 70);
  // The enabled state of each row is applied again from its check box.
  for (int row = 1; row <= 5; ++row)
    apply_even_slot_check(row);
  // 377 is also the sum of the status bar's panel widths.
  set_width(377);
  price_panel.set_width(width() - 25);
  button_panel.set_width(width() - 25);
  arrange_buttons();
  progress_bar.set_width(width() - 40);
  brightness.set_width(width() - 40);
  back_light.set_width(width() - 40);
  // The clock label sits 17 pixels above the button panel's bottom edge.
  clock_label.set_top(button_panel.height() - 17);
  for (int row = 1; row <= 5; ++row)
    apply_odd_slot_check(row);
  status_bar.set_geometry(
      {0, client_height() - kStatusBarHeight, client_width(), kStatusBarHeight});
}

}  // namespace tablo::app
