/*
 * Lays out and drives the settings window. Most handlers write their control's value into the main
 * window's link settings and save them at once, and the show handler fills the controls back from
 * those settings. A port change closes and reopens the main window's port handle. Discovery walks
 * COM3 to COM256, or only the scripted port, sends "WHO=" on each port that opens, and stops at
 * the first one that identifies itself. Open failures are collected without repeats for the
 * protocol log and the transport message. Controller choices are arranged with settings_loading
 * held true, and it is restored afterwards.
 */
#include "settings/settings_dialog.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/program.h"
#include "base/atomic_file.h"
#include "base/scope_exit.h"
#include "link/line_protocol.h"

namespace tablo::settings {

namespace {

constexpr int kFirstProbedPort = 3;
constexpr int kLastProbedPort = 256;
constexpr int kStatusBarHeight = 19;

// value / unit to the nearest integer, a half to the even neighbour.
int rounded_ratio(int value, int unit) {
  // The rounding works on the magnitude, so negative values round the same way as positive ones:
  // 2500 / 1000 gives 2, 3500 gives 4, and -2500 gives -2. The value is widened before negating so
  // that the most negative int does not overflow.
  const long long magnitude =
      link::round_half_even(value < 0 ? -static_cast<long long>(value) : value, unit);
  return static_cast<int>(value < 0 ? -magnitude : magnitude);
}

}  // namespace

SettingsDialog::SettingsDialog(app::Program& program)
    : program_(program), services_(program.services) {
  // Layout comes before the handlers are wired, so the values set while laying out do not run
  // them.
  lay_out_design();

  port_box.on_change = [this] { port_changed(); };
  baud_box.on_change = [this] { baud_changed(); };
  parity_box.on_change = [this] { parity_changed(); };
  refresh_button.on_click = [this] { discover_tablo(); };
  timeout_edit.on_change = [this] { timeout_changed(); };
  attempts_edit.on_change = [this] { attempts_changed(); };
  send_if_changed_check.on_click = [this] { send_if_changed_clicked(); };
  auto_load_interval_edit.on_change = [this] { auto_load_interval_changed(); };
  one_way_check.on_click = [this] { one_way_clicked(); };
  digit_count.on_change = [this] { digit_count_changed(); };
  product_count.on_change = [this] { product_count_changed(); };
  back_light_control.on_click = [this] { back_light_control_clicked(); };
  brightness_control.on_click = [this] { brightness_control_clicked(); };
  protocol_panel_check.on_click = [this] { protocol_panel_clicked(); };
  clear_log_button.on_click = [this] { clear_log(); };
  close_button.on_click = [this] { close_clicked(); };
  controlled_by.on_click = [this] { controlled_by_clicked(); };
  timer_used.on_click = [this] { timer_used_clicked(); };
  on_show = [this] { window_shown(); };
  on_hide = [this] { window_hidden(); };
}

void SettingsDialog::lay_out_design() {
  set_caption(kCaption);
  set_fixed_size(true);
  set_client_size(533, 409);

  port_group.set_caption("Port settings");
  port_group.set_framed(true);
  port_group.set_geometry({8, 4, 250, 52});
  timeout_edit.set_geometry({12, 22, 49, 21});
  timeout_label.set_caption("Timeout ");
  timeout_label.set_geometry({68, 25, 44, 13});
  timeout_unit_label.set_caption("(x100 mSec)");
  timeout_unit_label.set_geometry({114, 25, 80, 13});
  // These names are only a starting list; discovery replaces it with the ports that actually
  // opened.
  port_box.set_items({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                      "COM10", "COM11", "COM12", "COM13", "COM14"});
  port_box.set_text("COM1");
  port_box.set_drop_down_count(4);
  baud_box.set_items({"110", "150", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                      "28800", "38400", "57600", "76800", "115200", "192000", "230400", "460800"});
  baud_box.set_text("9600");
  parity_box.set_items({"None", "Odd", "Even", "Mark", "Space"});
  parity_box.set_text("None");
  refresh_button.set_caption("Refresh");
  // These four controls share one spot and stay hidden, but code still drives them: discovery and
  // port changes read and write the port box's text.
  for (controls::Control* hidden : std::initializer_list<controls::Control*>{
           &port_box, &baud_box, &parity_box, &refresh_button}) {
    hidden->set_geometry({160, 24, 80, 21});
    hidden->set_visible(false);
  }

  interface_group.set_caption("Interface settings");
  interface_group.set_framed(true);
  interface_group.set_geometry({8, 60, 250, 52});
  attempts_edit.set_geometry({12, 22, 49, 21});
  attempts_label.set_caption("მცდელობების რაოდენობა");
  attempts_label.set_tooltip("Number of attempts per command");
  attempts_edit.set_tooltip(attempts_label.tooltip());
  attempts_label.set_geometry({68, 25, 170, 13});
  checksums_check.set_caption("Manage Checksumms");
  checksums_check.set_visible(false);
  one_way_check.set_caption("ცალმხრივი კავშირი");
  one_way_check.set_tooltip("One-way link: nothing is read back from the tablo");
  one_way_check.set_visible(false);

  auto_group.set_caption("Auto functions");
  auto_group.set_framed(true);
  auto_group.set_geometry({8, 136, 250, 73});
  auto_group.set_visible(false);
  auto_load_check.set_caption("Autoload file every");
  auto_load_check.set_geometry({12, 20, 130, 17});
  auto_load_interval_edit.set_geometry({146, 18, 49, 21});
  auto_load_unit_label.set_caption("Sec");
  auto_load_unit_label.set_geometry({200, 21, 30, 13});
  send_if_changed_check.set_caption("Send if file changed");
  send_if_changed_check.set_geometry({12, 46, 150, 17});

  controller_group.set_caption("კონტროლერის პარამეტრები");
  controller_group.set_tooltip("Controller settings");
  controller_group.set_framed(true);
  controller_group.set_geometry({266, 4, 259, 108});
  flash_mode.set_caption("Flash");
  flash_mode.set_items({"OFF", "ON"});
  flash_mode.set_columns(2);
  flash_mode.set_geometry({12, 22, 120, 41});
  // Each hidden radio group gets the same place on the right of the controller group.
  const auto hidden_group = [](controls::RadioGroup& group, const char* caption,
                               std::vector<std::string> items) {
    group.set_caption(caption);
    group.set_items(std::move(items));
    group.set_geometry({140, 22, 110, 41});
    group.set_visible(false);
  };
  hidden_group(inverse_signals, "Inverse Signals", {"WOSHMT", "SHMITH"});
  hidden_group(controlled_by, "Controlled by", {"PC", "MODEM"});
  hidden_group(timer_used, "Timer used", {"NO", "YES"});
  hidden_group(temperature_used, "Temperature sensor used", {"NO", "YES"});
  hidden_group(events_from_tablo, "Events from tablo", {"DISABLE", "ENABLE"});
  hidden_group(time_temperature_section, "ტემპ. საათის სექცია",
               {"OFF", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  time_temperature_section.set_tooltip("Temperature and clock section");

  digit_count.set_geometry({274, 116, 49, 21});
  digit_count.set_visible(false);
  digit_count_label.set_caption("თანრიგების რაოდენობა");
  digit_count_label.set_tooltip("Number of digits");
  digit_count.set_tooltip(digit_count_label.tooltip());
  digit_count_label.set_geometry({330, 119, 180, 13});
  digit_count_label.set_visible(false);
  product_count.set_geometry({274, 116, 49, 21});
  product_count_label.set_caption("პროდუქტების რაოდენობა");
  product_count_label.set_tooltip("Number of products");
  product_count.set_tooltip(product_count_label.tooltip());
  product_count_label.set_geometry({330, 119, 180, 13});
  back_light_control.set_caption("განათების მართვა");
  back_light_control.set_tooltip("Back-light control");
  back_light_control.set_visible(false);
  brightness_control.set_caption("სიკაშკაშის მართვა");
  brightness_control.set_tooltip("Brightness control");
  brightness_control.set_visible(false);
  protocol_panel_check.set_caption("Protocol panel");
  protocol_panel_check.set_geometry({12, 118, 150, 17});

  // At 225 pixels the panel holds the 192-pixel log and the button at 198, which is 25 high.
  protocol_panel.set_geometry({8, 140, 517, kProtocolPanelHeight});
  protocol_log.set_geometry({0, 0, 517, 192});
  clear_log_button.set_caption("Clear memo");
  clear_log_button.set_geometry({0, 198, 90, 25});
  spare_list_1.set_visible(false);
  spare_list_2.set_visible(false);
  close_button.set_caption("Close");
  close_button.set_geometry({450, 370, 75, 25});
  status_bar.set_panels({{"", 50, controls::Alignment::Left}});
  // The status bar fills the bottom 19 pixels: 409 - 19 = 390.
  status_bar.set_geometry(
      {0, client_height() - kStatusBarHeight, client_width(), kStatusBarHeight});
}

// ---- Showing and closing ----

void SettingsDialog::window_shown() {
  app::MainWindow& main = program_.main_window;
  display::AutoControlsDialog& automatic = program_.auto_controls;
  // The window opens below the auto-controls dialog when that dialog is shown, otherwise level
  // with the main window, and always to the right of it.
  set_top(automatic.visible() ? automatic.top() + automatic.height() : main.top());
  set_left(main.width() + 20);
  // Auto-load is paused while the settings are open.
  main.pause_auto_load();

  std::error_code error;
  // A missing data file is created as ten "0.000" lines, one per slot. The error_code overload
  // reports failure through `error` and does not throw.
  if (!std::filesystem::exists(main.data_file(), error)) {
    std::string lines;
    for (int i = 0; i < 10; ++i)
      lines += "0.000\r\n";
    base::replace_file_atomically(main.data_file(), lines);
  }

  // Milliseconds are shown in the edits' units: 2500 ms becomes 2 s, and 1500 ms becomes 15 steps
  // of 100 ms.
  auto_load_interval_edit.set_value(rounded_ratio(main.link_settings.auto_load_interval_ms, 1000));
  timeout_edit.set_value(rounded_ratio(main.link_settings.timeout_ms, 100));
  send_if_changed_check.set_checked(main.link_settings.send_if_changed);
  attempts_edit.set_value(main.link_settings.attempts);
  // The interval can only be edited while auto-load is checked.
  auto_load_interval_edit.set_enabled(auto_load_check.checked());
  auto_load_unit_label.set_enabled(auto_load_check.checked());

  // The other windows are brought into line with the current tablo type and choices.
  program_.tablo_type.show_names_for_type();
  automatic.offer_schedule();
  automatic.brightness_mode_clicked();
  automatic.back_light_mode_clicked();
}

void SettingsDialog::window_hidden() {
  display::AutoControlsDialog& automatic = program_.auto_controls;
  if (automatic.visible())
    automatic.set_top(program_.main_window.top());
}

void SettingsDialog::close_clicked() {
  app::MainWindow& main = program_.main_window;
  // Converting back drops any remainder the display rounded away: 2500 ms shown as 2 is saved as
  // 2000.
  main.link_settings.auto_load_interval_ms = auto_load_interval_edit.value() * 1000;
  main.link_settings.send_if_changed = send_if_changed_check.checked();
  main.link_settings.timeout_ms = timeout_edit.value() * 100;
  main.link_settings.attempts = attempts_edit.value();
  main.show_product_names(program_.tablo_type.product_names());
  // The window is hidden before the settings are written.
  hide();
  main.save_settings();
}

// ---- Port selection and discovery ----

void SettingsDialog::port_changed() {
  app::MainWindow& main = program_.main_window;
  main.link_settings.port_name = port_box.text();
  // An open port is closed before it is reopened. Settings are saved on this path only when no
  // port was open.
  if (main.port_handle != link::kNoPort) {
    link::close_port(program_.ports, main.port_handle);
  } else {
    main.save_settings();
  }
  // The handle can come back as kFailedPort, and the box turns red to show it.
  main.port_handle = link::open_port(program_.ports, main.link_settings.port_name,
                                     main.link_settings.baud, main.link_settings.parity);
  port_box.set_color(main.port_handle == link::kFailedPort ? controls::kColorRed
                                                           : controls::kColorWindow);
  // An empty port name is not reported as a failure.
  if (main.port_handle == link::kFailedPort && !main.link_settings.port_name.empty())
    note_open_failure();
}

void SettingsDialog::note_open_failure() {
  const std::optional<link::OpenFailure> failure = program_.ports.last_open_failure();
  if (!failure)
    return;
  const std::string text = link::describe_open_failure(*failure);
  // A failure text already in the list is skipped, so a port that fails again and again during
  // discovery is logged only once.
  if (std::find(open_failures.begin(), open_failures.end(), text) != open_failures.end())
    return;
  open_failures.push_back(text);
  protocol_log.add_line(text);
  services_.diagnostic(text);
}

// There are three tiers. First the open failures, one per line. If there are none, the ports that
// opened but gave no answer, for example "No tablo answered on COM4, COM7.". If there are none of
// those either, a hint to plug in the adapter or name the port in the folder.
std::string SettingsDialog::transport_failure_detail() const {
  std::string detail;
  for (const std::string& failure : open_failures)
    detail += (detail.empty() ? "" : "\n") + failure;
  if (!detail.empty())
    return detail;
  if (!unanswered_ports_.empty()) {
    for (const std::string& port : unanswered_ports_)
      detail += (detail.empty() ? "" : ", ") + port;
    return "No tablo answered on " + detail + ".";
  }
  return "No serial port was found: plug in the adapter, or name the port in " +
         program_.main_window.program_folder + "ports/.";
}

void SettingsDialog::baud_changed() {
  program_.main_window.link_settings.baud = baud_box.text();
  port_changed();
}

void SettingsDialog::parity_changed() {
  program_.main_window.link_settings.parity = parity_box.text();
  port_changed();
}

void SettingsDialog::discover_tablo() {
  app::MainWindow& main = program_.main_window;
  // While verify_after_send is set, the transport is taken as present and no port is probed.
  if (main.verify_after_send) {
    main.transport_present = true;
    return;
  }
  // A scripted run names its port: once that port has answered, it is not searched for again.
  const std::string& fixed_port = program_.fixed_port;
  if (!fixed_port.empty() && program_.fixed_port_identified && link::is_open(main.port_handle)) {
    main.transport_present = true;
    return;
  }
  // Events are processed so the status text is painted before the probing loop blocks.
  main.show_status(0, "Searching tablos port");
  services_.process_events();

  // Whatever happens on the way, the search flag comes back.
  const base::ScopeExit restore([&main] { main.port_search_active = false; });
  port_box.set_color(controls::kColorWindow);
  main.transport_present = false;
  main.port_search_active = true;
  // The candidate is used only when a tablo answers.
  std::string candidate = main.link_settings.port_name;
  // The list is rebuilt from scratch with only the ports that open.
  port_box.clear_items();
  open_failures.clear();
  unanswered_ports_.clear();

  // With a scripted port the loop runs once, for n equal to kFirstProbedPort, and probes that port
  // by name.
  const int last_probed = fixed_port.empty() ? kLastProbedPort : kFirstProbedPort;
  // The loop stops at the first port that identifies itself.
  for (int n = kFirstProbedPort; n <= last_probed && !main.transport_present; ++n) {
    const std::string name = fixed_port.empty() ? "COM" + std::to_string(n) : fixed_port;
    main.link_settings.port_name = name;
    if (main.port_handle != link::kNoPort)
      link::close_port(program_.ports, main.port_handle);
    main.port_handle =
        link::open_port(program_.ports, name, main.link_settings.baud, main.link_settings.parity);
    // A port that fails to open is not added to the box.
    if (main.port_handle == link::kFailedPort) {
      // Names past the adapters present lead nowhere; only a device that would not open is news.
      const std::optional<link::OpenFailure> failure = program_.ports.last_open_failure();
      if (failure && !failure->device.empty())
        note_open_failure();
      continue;
    }
    main.show_status(1, name);
    services_.process_events();
    port_box.add_item(name);
    port_box.set_text(name);
    // Only an Identified reply counts. Any other outcome marks the port as opened but unanswered.
    if (main.run_command("WHO=").outcome == link::ReplyOutcome::Identified) {
      main.transport_present = true;
      candidate = name;
    } else {
      unanswered_ports_.push_back(name);
    }
  }

  // The scripted port is remembered as identified only when it answered, so a later call can skip
  // the search.
  program_.fixed_port_identified = !fixed_port.empty() && main.transport_present;
  // Example: COM3 fails to open, COM4 opens but gives no answer, and COM5 identifies itself. The
  // box then lists COM4 and COM5 and shows COM5. If nothing answered, the first port that opened
  // is shown; if none opened, the box is left empty.
  if (main.transport_present) {
    port_box.set_text(candidate);
  } else if (!port_box.items().empty()) {
    port_box.set_item_index(0);
  } else {
    port_box.set_text("");
  }
  // This reopens the port the box now names and closes the handle left from the last probe.
  port_changed();
}

// ---- Link and display settings ----

void SettingsDialog::timeout_changed() {
  // The edit counts in 100 ms steps, so 5 gives 500 ms.
  program_.main_window.link_settings.timeout_ms = timeout_edit.value() * 100;
  program_.main_window.save_settings();
}

void SettingsDialog::attempts_changed() {
  program_.main_window.link_settings.attempts = attempts_edit.value();
  program_.main_window.save_settings();
}

void SettingsDialog::send_if_changed_clicked() {
  program_.main_window.link_settings.send_if_changed = send_if_changed_check.checked();
  program_.main_window.save_settings();
}

void SettingsDialog::auto_load_interval_changed() {
  program_.main_window.link_settings.auto_load_interval_ms = auto_load_interval_edit.value() * 1000;
  program_.main_window.save_settings();
}

void SettingsDialog::one_way_clicked() {
  app::MainWindow& main = program_.main_window;
  // Nothing comes back over a one-way link.
  main.offer_read(!one_way_check.checked());
  if (one_way_check.checked()) {
    // Index -1 clears the selection, so no events choice is kept while the link is one-way.
    events_from_tablo.set_item_index(-1);
    events_from_tablo.set_enabled(false);
  } else {
    events_from_tablo.set_enabled(true);
  }
  main.arrange_buttons();
  main.save_settings();
}

void SettingsDialog::digit_count_changed() {
  app::MainWindow& main = program_.main_window;
  // Changes made while settings load are ignored, and previous_digits is not updated by them.
  if (main.settings_loading)
    return;
  const int digits = digit_count.value();
  // The flag tells whether the count grew: going from 3 to 5 passes true. Because previous_digits
  // starts at 0, the first change after construction counts as growth.
  main.retype_values(digits > previous_digits);
  previous_digits = digits;
}

void SettingsDialog::product_count_changed() {
  program_.main_window.fit_to_product_count();
}

void SettingsDialog::back_light_control_clicked() {
  app::MainWindow& main = program_.main_window;
  program_.auto_controls.show_back_light_group(back_light_control.checked());
  main.show_back_light_selector(back_light_control.checked());
  main.fit_to_product_count();
  main.save_settings();
}

void SettingsDialog::brightness_control_clicked() {
  program_.main_window.show_brightness_selector(brightness_control.checked());
  program_.main_window.save_settings();
}

void SettingsDialog::protocol_panel_clicked() {
  // The close button and the window height follow the panel. With the panel shown the button top
  // is 140 + 225 + 5 = 370, as in the layout; with it hidden the top is 145.
  protocol_panel.set_height(protocol_panel_check.checked() ? kProtocolPanelHeight : 0);
  protocol_panel.set_visible(protocol_panel_check.checked());
  close_button.set_top(protocol_panel.geometry().bottom() + 5);
  set_height(close_button.geometry().bottom() + status_bar.height() + 40);
  status_bar.set_top(client_height() - status_bar.height());
  display::AutoControlsDialog& automatic = program_.auto_controls;
  // An auto-controls dialog placed below this window is moved so it stays just under it.
  if (automatic.visible() && automatic.top() > top())
    automatic.set_top(top() + height());
}

void SettingsDialog::clear_log() {
  protocol_log.clear();
}

// ---- Controller options ----

void SettingsDialog::controlled_by_clicked() {
  const app::MainWindow& main = program_.main_window;
  // Only an operator's choice acts. The handler does nothing during a settings load, a read-back
  // or a settings send, and does nothing when no item is selected.
  if (!main.settings_loading && !main.reading_back && !main.settings_sending &&
      controlled_by.item_index() >= 0) {
    timer_used_clicked();
  }
}

void SettingsDialog::timer_used_clicked() {
  app::MainWindow& main = program_.main_window;
  // The current choices are read before arranging, so they can be handed back to offer_choices.
  const int brightness = main.brightness_choice();
  const int back_light = main.back_light_choice();
  {
    // Any handler that tests settings_loading while the choices are rearranged treats the change
    // as a load. The previous value is restored, even if arranging throws.
    const bool was_loading = main.settings_loading;
    main.settings_loading = true;
    const base::ScopeExit restore([&] { main.settings_loading = was_loading; });
    arrange_choices(brightness, back_light);
  }
  // The buttons are arranged only after the flag has been restored.
  main.arrange_buttons();
}

void SettingsDialog::show_link_settings(const link::LinkSettings& settings) {
  port_box.set_text(settings.port_name);
  parity_box.set_text(settings.parity);
  baud_box.set_text(settings.baud);
}

void SettingsDialog::choose_port(const std::string& name) {
  port_box.set_text(name);
  port_changed();
}

void SettingsDialog::hold_exchange_starters() {
  // Each control's current enabled state is recorded before it is disabled, and release puts that
  // state back.
  held_starters_.clear();
  for (controls::Control* starter : std::initializer_list<controls::Control*>{
           &refresh_button, &port_box, &baud_box, &parity_box}) {
    held_starters_.emplace_back(starter, starter->enabled());
    starter->set_enabled(false);
  }
}

void SettingsDialog::release_exchange_starters() {
  for (auto& [starter, enabled] : held_starters_)
    starter->set_enabled(enabled);
  held_starters_.clear();
}

void SettingsDialog::show_back_light_control(bool on) {
  back_light_control.set_checked(on);
  back_light_control_clicked();
}

void SettingsDialog::show_brightness_control(bool on) {
  brightness_control.set_checked(on);
  brightness_control_clicked();
}

void SettingsDialog::offer_timer_choice() {
  // The timer group is enabled before the choices are rearranged from its current selection.
  timer_used.set_enabled(true);
  timer_used_clicked();
}

void SettingsDialog::arrange_choices(int brightness, int back_light) {
  // A tablo that keeps its own time can run brightness and back-light automatically.
  const bool tablo_timed = timer_used.item_index() == 1 || controlled_by.item_index() != 0;
  program_.auto_controls.offer_auto_modes(tablo_timed);
  program_.main_window.offer_choices(tablo_timed, brightness, back_light);
}

}  // namespace tablo::settings
