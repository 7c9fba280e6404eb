#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"
#include "link/controller_fields.h"

namespace tablo::app {
class Program;
struct ExchangeResult;
}  // namespace tablo::app

namespace tablo::link {
struct LinkSettings;
}

namespace tablo::settings {

// The settings dialog: link parameters, display counts, the controller options, the port
// controls and the protocol panel with the log of lines received from the tablo.
class SettingsDialog : public controls::Window {
  app::Program& program_;
  controls::Services& services_;

 public:
  static constexpr const char* kCaption = "Settings";
  static constexpr int kProtocolPanelHeight = 225;

  explicit SettingsDialog(app::Program& program);

  // ---- Port settings ----
  controls::Panel port_group{this};
  controls::SpinEdit timeout_edit{&port_group, 5, 100, 5};  // command time-out, x100 ms
  controls::Label timeout_label{&port_group};
  controls::Label timeout_unit_label{&port_group};
  controls::ComboBox port_box{&port_group};
  controls::ComboBox baud_box{&port_group};  // baud rate
  controls::ComboBox parity_box{&port_group};
  controls::Button refresh_button{&port_group};  // "Refresh": discovery

  // ---- Interface settings ----
  controls::Panel interface_group{this};
  controls::SpinEdit attempts_edit{&interface_group, 1, 10, 1};
  controls::Label attempts_label{&interface_group};
  controls::CheckBox checksums_check{&interface_group};
  controls::CheckBox one_way_check{&interface_group};  // one-way link

  // ---- Auto functions (hidden) ----
  controls::Panel auto_group{this};
  controls::CheckBox auto_load_check{&auto_group};
  controls::SpinEdit auto_load_interval_edit{&auto_group, 1, 1000, 5};  // auto-load interval, s
  controls::Label auto_load_unit_label{&auto_group};
  controls::CheckBox send_if_changed_check{&auto_group};  // send if file changed

  // ---- Controller parameters ----
  controls::Panel controller_group{this};
  controls::RadioGroup flash_mode{&controller_group};                // Flash
  controls::RadioGroup inverse_signals{&controller_group};           // Inverse Signals
  controls::RadioGroup controlled_by{&controller_group};             // Controlled by
  controls::RadioGroup timer_used{&controller_group};                // Timer used
  controls::RadioGroup temperature_used{&controller_group};          // Temperature sensor used
  controls::RadioGroup events_from_tablo{&controller_group};         // Events from tablo
  controls::RadioGroup time_temperature_section{&controller_group};  // time/temperature section

  // ---- Display counts and switches ----
  controls::SpinEdit digit_count{this, 1, 5, 5};  // digits
  controls::Label digit_count_label{this};
  controls::SpinEdit product_count{this, 1, 10, 10};  // products
  controls::Label product_count_label{this};
  controls::CheckBox back_light_control{this};
  controls::CheckBox brightness_control{this};
  controls::CheckBox protocol_panel_check{this};

  // ---- Protocol panel ----
  controls::Panel protocol_panel{this};
  controls::Memo protocol_log{&protocol_panel};
  controls::Button clear_log_button{&protocol_panel};  // "Clear memo"

  controls::Memo spare_list_1{this};  // work lists
  controls::Memo spare_list_2{this};
  controls::Button close_button{this};  // "Close"
  controls::StatusBar status_bar{this};

  int previous_digits = 0;
  // Why ports could not be opened by the last discovery, and since by a port change.
  std::vector<std::string> open_failures;
  // What the operator reads below "Please check transport device".
  std::string transport_failure_detail() const;

  // ---- Handlers ----
  void window_shown();
  void window_hidden();
  void close_clicked();
  void port_changed();
  void baud_changed();
  void parity_changed();
  void discover_tablo();
  void timeout_changed();
  void attempts_changed();
  void send_if_changed_clicked();
  void auto_load_interval_changed();
  void one_way_clicked();
  void digit_count_changed();
  void product_count_changed();
  void back_light_control_clicked();
  void brightness_control_clicked();
  void protocol_panel_clicked();
  void clear_log();
  void controlled_by_clicked();
  void timer_used_clicked();
  // Sends the controller settings frame "SETS=" and keeps the settings in the configuration.
  // Nothing when no frame went out.
  std::optional<app::ExchangeResult> send_controller_settings();

  // ---- Its part of the controller's settings (settings_frame.cpp): flashing and the options ----
  void fill_controller_settings(link::ControllerSettings& settings) const;
  void show_controller_field(const link::FieldRule& rule, const link::FieldValue& value);
  // After a configuration load: the timer choice is offered, and the choices follow it.
  void offer_timer_choice();
  // The port boxes show the link's port, parity and baud rate.
  void show_link_settings(const link::LinkSettings& settings);

  // ---- Its part of the window settings, which the main window loads and saves ----
  bool auto_load() const { return auto_load_check.checked(); }
  bool send_if_changed() const { return send_if_changed_check.checked(); }
  void set_auto_load(bool on) { auto_load_check.set_checked(on); }
  bool checksums() const { return checksums_check.checked(); }
  void set_checksums(bool on) { checksums_check.set_checked(on); }
  bool one_way() const { return one_way_check.checked(); }
  void set_one_way(bool on) { one_way_check.set_checked(on); }
  int products() const { return product_count.value(); }
  void set_products(int count) { product_count.set_value(count); }
  int digits() const { return digit_count.value(); }
  void set_digits(int digits) { digit_count.set_value(digits); }
  bool back_light_control_shown() const { return back_light_control.checked(); }
  bool brightness_control_shown() const { return brightness_control.checked(); }
  // A line for the protocol log: received from the tablo, or a note about a file.
  void log_line(const std::string& line) { protocol_log.add_line(line); }
  // The command of the attempt under way, in the status bar.
  void show_command(const std::string& command) { status_bar.set_panel_text(0, command); }
  // The port box names the port, which is then opened as the operator's choice would open it.
  void choose_port(const std::string& name);
  // While an exchange runs discovery and the port boxes are held disabled; releasing gives each
  // the state it had.
  void hold_exchange_starters();
  void release_exchange_starters();
  // The switch is set and the windows follow it, even when it held that state already.
  void show_back_light_control(bool on);
  void show_brightness_control(bool on);

 private:
  std::vector<std::pair<controls::Control*, bool>> held_starters_;
  // After a failed open: the reason goes to the protocol log, out of the program, and to the list.
  void note_open_failure();
  void lay_out_design();
  // The brightness and back-light choices for a tablo with or without its own timer.
  void arrange_choices(int brightness, int back_light);
  std::vector<std::string> unanswered_ports_;  // opened by the last discovery, no tablo answered
};

}  // namespace tablo::settings
