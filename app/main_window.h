#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/exchange_result.h"
#include "controls/controls.h"
#include "controls/services.h"
#include "history/history.h"
#include "link/controller_fields.h"
#include "link/read_back.h"
#include "link/serial_port.h"
#include "link/transaction.h"
#include "link/value_slots.h"

namespace tablo::app {

class Program;

// The main window: the ten value slots, the write and read buttons, the brightness and back-light
// selectors, the status bar and the menus. It owns the program's shared state.
class MainWindow : public controls::Window {
  Program& program_;
  controls::Services& services_;

 public:
  static constexpr const char* kApplicationTitle = "Zozuvoru_Vivid";
  static constexpr const char* kCaption = "\"KESTA\" LTD. Uploader";
  static constexpr const char* kSettingsFileName = "Universal_tablo.ini";
  static constexpr const char* kDataFileName = "Tablo_data.tbl";
  static constexpr const char* kTestPatternShown = "Tablo shows test pattern until next write";

  explicit MainWindow(Program& program);

  // By slot (entry 0 unused): a line of the data file, or nothing.
  using SlotLines = std::array<std::optional<std::string>, link::kSlotCount + 1>;

  // ---- Shared state ----
  bool starting_up = false;
  bool settings_loading = false;
  bool settings_sending = false;
  bool reading_back = false;
  bool verify_after_send = false;
  bool transport_present = false;
  bool port_search_active = false;
  bool test_mode = false;  // while the test dialog is open; nothing writes the data file
  bool closing = false;

  link::LinkSettings link_settings;
  link::PortHandle port_handle = link::kNoPort;
  link::ValueFieldArray value_fields;
  char last_key = '\0';
  std::string data_file_name;
  std::string program_folder;  // ends with a path separator
  std::string current_data;    // the ten lines of the last data-file load, joined
  std::string previous_data;
  std::string expected_text;   // the values of the last upload as they went out, joined
  std::string read_back_text;  // the ten values of the last good read-back, joined
  // The lines of the data file that were no value, by slot, as the file held them. A marked slot
  // shows "000" but holds no price: the write refuses while a checked slot is marked, and saves
  // write its line back as it was. The operator's typing into the slot or a sound file clears it.
  SlotLines damaged_lines;
  std::string morning_time;
  std::string evening_time;
  std::string off_time;
  std::string on_time;

  std::filesystem::path settings_file() const { return program_folder + kSettingsFileName; }
  std::filesystem::path data_file() const { return program_folder + data_file_name; }

  // ---- Controls ----
  controls::Panel price_panel{this};

 private:
  // The controls are created kind by kind, as they always were: Tab walks the ten edits first.
  std::array<controls::Label, link::kSlotCount> price_labels_ =
      controls::make_controls<controls::Label, link::kSlotCount>(&price_panel);
  std::array<controls::Edit, link::kSlotCount> price_edits_ =
      controls::make_controls<controls::Edit, link::kSlotCount>(&price_panel);
  // Odd rows and even rows have check boxes of their own families; a clear box sends zeros.
  std::array<controls::CheckBox, link::kSlotCount> price_checks_ =
      controls::make_controls<controls::CheckBox, link::kSlotCount>(&price_panel);

 public:
  // One row for each slot, price_rows[0] for slot 1: the product's name, its price and whether
  // it is sent.
  struct PriceRow {
    controls::Label& label;
    controls::Edit& edit;
    controls::CheckBox& check;
  };
  std::array<PriceRow, link::kSlotCount> price_rows = make_price_rows();

  controls::Panel currency_panel{&price_panel};  // currency tablo parts, never shown

  controls::Panel button_panel{this};
  controls::ProgressBar progress_bar{&button_panel};
  controls::Button write_button{&button_panel};
  controls::Button read_button{&button_panel};
  controls::Button clock_button{&button_panel};
  controls::RadioGroup brightness{&button_panel};
  controls::RadioGroup back_light{&button_panel};
  controls::Label clock_label{&button_panel};  // the PC's clock

  controls::Label min_label{this}, auto_label{this}, off_label{this}, on_label{this};
  controls::StatusBar status_bar{this};

  controls::Timer auto_load_timer;  // auto-load of the data file
  controls::Timer timeout_timer;    // time-out tick of a transaction
  controls::Timer start_up_timer;   // the start-up work, once
  controls::Timer clock_timer;      // clock and unsolicited lines

  // Each group of methods below names the file that holds it.

  // ---- Start-up, shut-down, the reader tick, the selectors (main_window.cpp) ----
  void set_initial_state();
  void start_up();
  void shut_down();
  void clock_tick();
  void brightness_chosen();
  void back_light_chosen();

  // ---- What other windows ask of it (main_window.cpp) ----
  // The selectors' choices for a tablo with or without its own time, the given items kept where
  // they still exist.
  void offer_choices(bool tablo_timed, int brightness_item, int back_light_item);
  void show_brightness_selector(bool visible);
  // The button panel ends below the back-light selector, or where it would begin.
  void show_back_light_selector(bool visible);
  void offer_read(bool offered);
  void pause_auto_load();
  void show_status(int panel, const std::string& text) { status_bar.set_panel_text(panel, text); }
  std::string status_text() const { return status_bar.panel_text(0); }
  // The history could not keep an entry, or its file was damaged (price_history.cpp): added to
  // the status bar's text and the protocol log.
  void report_history_trouble(const std::string& text);
  // Slot 1 to 10: the text its edit shows, and whether its box sends it.
  const std::string& slot_text(int slot) const { return price_rows[slot - 1].edit.text(); }
  bool slot_sent(int slot) const { return price_rows[slot - 1].check.checked(); }
  void show_progress(int position) { progress_bar.set_position(position); }
  int brightness_choice() const { return brightness.item_index(); }
  int back_light_choice() const { return back_light.item_index(); }
  // A transaction runs: the clock and the auto-load stop, and start again after it, the auto-load
  // only while it is switched on.
  void transaction_started();
  void transaction_ended();
  void show_product_names(const std::array<std::string, link::kSlotCount>& names);
  // The write and read buttons share the progress bar's width.
  void arrange_buttons();
  // The digit count changed: every value is typed again, with a zero more when it grew.
  void retype_values(bool widened);

  // ---- Value slots 1 to 10 (main_window.cpp; typing rules: link/value_slots.cpp) ----
  void slot_changed(int slot);
  void slot_clicked(int slot);
  void slot_key_pressed(int slot, char key);
  void apply_odd_slot_check(int row);   // rows 1 to 5: slots 1, 3, 5, 7, 9
  void apply_even_slot_check(int row);  // rows 1 to 5: slots 2, 4, 6, 8, 10
  int digit_count() const;
  // Puts a text into a value edit from code: no typed key is behind it, and the data file is saved
  // only when `save_data_file` is set. The slot's text is no damaged line any more.
  void set_slot_text(int slot, const std::string& text, bool save_data_file);
  // The first checked slot whose text came from a damaged line of the data file, or 0.
  int first_damaged_slot() const;

  // ---- Test patterns (main_window.cpp) ----
  // The test dialog opens: the values are saved and remembered, and nothing writes the data file
  // until it closes.
  void begin_test_mode();
  // The test dialog closes: the remembered values go back into the edits, unsent. Closed while an
  // exchange runs, it ends when the exchange does.
  void end_test_mode();

  // ---- Layout of the value rows and the window (main_window.cpp) ----
  void fit_to_product_count();

  // ---- The configuration file's window settings (settings_store.cpp) ----
  void load_settings();
  void save_settings();

  // ---- The controller's settings: read, shown, saved, loaded, sent (controller_config.cpp) ----
  // What the windows show of the controller's settings: the one place they are read.
  link::ControllerSettings controller_settings() const;
  // Sets the windows to the fields `settings` holds, in the table's order of application, with
  // the handlers that fire on the way: the one place they are set.
  void show_controller_settings(const link::ControllerSettings& settings);
  // This window's part: the brightness and back-light selectors and the four times.
  void fill_controller_settings(link::ControllerSettings& settings) const;
  void show_controller_field(const link::FieldRule& rule, const link::FieldValue& value);
  void save_controller_settings();
  void load_controller_settings();
  // Sends a controller settings frame ("SETS=...") and reports its outcome.
  ExchangeResult send_controller_command(std::string frame);

  // ---- The upload of the ten values (upload.cpp) ----
  // Each write and read is kept in the history (price_history.cpp).
  ExchangeResult write_prices();

  // ---- The read-back of everything the tablo holds (read_back.cpp) ----
  ExchangeResult read_tablo();

  // One entry of the history for an exchange that reached for the tablo (price_history.cpp).
  void record_exchange(const ExchangeResult& result, bool test_pattern);

  // ---- Exchanges (main_window.cpp, exchange_report.cpp) ----
  // True while an upload or a read-back runs: nothing may start another exchange meanwhile.
  bool exchange_running() const { return exchange_depth_ > 0; }
  // One command to the tablo, framed and awaited as the settings dialog's switches say now.
  link::CommandResult run_command(std::string command);
  // The status bar's text, the beep and the notice for how an exchange ended: the one place that
  // turns a result into what the operator is told.
  void show_exchange_result(const ExchangeResult& result);

  // ---- The data file (data_file.cpp) ----
  void load_data_file();
  void save_data_file();
  void show_data_file();

  // ---- The history (main_window.cpp) ----
  // The record of prices in the program folder, with the products as the labels name them.
  void show_history();

 private:
  // main_window.cpp
  std::array<PriceRow, link::kSlotCount> make_price_rows();
  void lay_out_design();
  void build_menu();
  // Where a value row's label, edit and check box lie.
  void place_row(int row);
  // One selector chose its automatic item or a fixed one: the matching side of the auto-controls
  // dialog follows, and the dialog shows while either side is automatic.
  void show_automatic_side(link::ControllerField mode, bool automatic, bool other_side_automatic);
  bool brightness_automatic() const;
  bool back_light_automatic() const;
  // While it lives, the controls of other windows that could start an exchange are disabled; an
  // exchange nested in another (the upload's read-back) leaves them to the outer one.
  class ExchangeScope {
   public:
    explicit ExchangeScope(MainWindow& form);
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

   private:
    MainWindow& form_;
    bool load_menu_enabled_ = true;
  };

  // Tints the edits of damaged slots.
  void show_damage_marks();
  // What the test patterns must give back: the values saved when the dialog opened.
  void remember_test_values();

  // upload.cpp: discovery for an exchange the operator started; without a tablo the operator is
  // told why. Notes the step, and the port found, in the result.
  bool find_tablo(ExchangeResult& result);

  // upload.cpp, read_back.cpp: the exchanges themselves, unrecorded (a write's check reads back
  // as part of the write).
  ExchangeResult upload_prices();
  ExchangeResult read_everything();

  // read_back.cpp: the reply's checks, and putting what the tablo holds into the windows.
  // The controller fields of a reply that was taken; nothing when it was refused. Sets the
  // result's outcome, and its values when the reply was taken.
  std::optional<link::ControllerFields> check_read_reply(const link::CommandResult& reply,
                                                         ExchangeResult& result);
  void apply_read_back(const std::optional<link::ControllerFields>& controller,
                       ExchangeResult& result);
  void apply_controller_fields(const link::ControllerFields& fields);

  bool slot_change_guard_ = false;
  bool slot_change_saves_ = true;
  // The slot that the operator's last key went to, until that key's change reaches slot_changed.
  int typed_slot_ = 0;
  int exchange_depth_ = 0;
  link::ValueFieldArray test_values_;
  SlotLines test_damaged_lines_;
  bool test_pattern_written_ = false;
  bool test_end_pending_ = false;
  // The board texts of the last write, by slot; nothing for an unchecked slot.
  history::SlotValues sent_values_ = {};
};

}  // namespace tablo::app
