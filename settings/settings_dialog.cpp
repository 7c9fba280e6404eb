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
  const long long magnitude =
      link::Round_Half_Even(value < 0 ? -static_cast<long long>(value) : value, unit);
  return static_cast<int>(value < 0 ? -magnitude : magnitude);
}

}  // namespace

TForm2::TForm2(app::Program& program) : program_(program), services_(program.services) {
  lay_out_design();

  ComboBox1.on_change = [this] { ComboBox1Change(); };
  ComboBox11.on_change = [this] { ComboBox11Change(); };
  ComboBox3.on_change = [this] { ComboBox3Change(); };
  Button2.on_click = [this] { Button2Click(); };
  SpinEdit5.on_change = [this] { SpinEdit5Change(); };
  SpinEdit4.on_change = [this] { SpinEdit4Change(); };
  CheckBox2.on_click = [this] { CheckBox2Click(); };
  SpinEdit1.on_change = [this] { SpinEdit1Change(); };
  CheckBox5.on_click = [this] { CheckBox5Click(); };
  SpinEdit3.on_change = [this] { SpinEdit3Change(); };
  SpinEdit10.on_change = [this] { SpinEdit10Change(); };
  CheckBox9.on_click = [this] { CheckBox9Click(); };
  TntCheckBox3.on_click = [this] { TntCheckBox3Click(); };
  TntCheckBox1.on_click = [this] { TntCheckBox1Click(); };
  Button4.on_click = [this] { Button4Click(); };
  Btn_OK_.on_click = [this] { Btn_OK_Click(); };
  RadioGroup2.on_click = [this] { RadioGroup2Click(); };
  RadioGroup4.on_click = [this] { RadioGroup4Click(); };
  on_show = [this] { FormShow(); };
  on_hide = [this] { FormHide(); };
}

void TForm2::lay_out_design() {
  set_caption(kCaption);
  set_fixed_size(true);
  set_client_size(533, 409);

  SerialPort1.set_caption("Port settings");
  SerialPort1.set_framed(true);
  SerialPort1.set_geometry({8, 4, 250, 52});
  SpinEdit5.set_geometry({12, 22, 49, 21});
  Label5.set_caption("Timeout ");
  Label5.set_geometry({68, 25, 44, 13});
  TntLabel1.set_caption("(x100 mSec)");
  TntLabel1.set_geometry({114, 25, 80, 13});
  ComboBox1.set_items({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                       "COM10", "COM11", "COM12", "COM13", "COM14"});
  ComboBox1.set_text("COM1");
  ComboBox1.set_drop_down_count(4);
  ComboBox11.set_items({"110", "150", "300", "600", "1200", "2400", "4800", "9600", "14400",
                        "19200", "28800", "38400", "57600", "76800", "115200", "192000", "230400",
                        "460800"});
  ComboBox11.set_text("9600");
  ComboBox3.set_items({"None", "Odd", "Even", "Mark", "Space"});
  ComboBox3.set_text("None");
  Button2.set_caption("Refresh");
  for (controls::Control* hidden :
       std::initializer_list<controls::Control*>{&ComboBox1, &ComboBox11, &ComboBox3, &Button2}) {
    hidden->set_geometry({160, 24, 80, 21});
    hidden->set_visible(false);
  }

  GroupBox4.set_caption("Interface settings");
  GroupBox4.set_framed(true);
  GroupBox4.set_geometry({8, 60, 250, 52});
  SpinEdit4.set_geometry({12, 22, 49, 21});
  TntLabel4.set_caption("მცდელობების რაოდენობა");
  TntLabel4.set_geometry({68, 25, 170, 13});
  CheckBox3.set_caption("Manage Checksumms");
  CheckBox3.set_visible(false);
  CheckBox5.set_caption("ცალმხრივი კავშირი");
  CheckBox5.set_visible(false);

  GroupBox1.set_caption("Auto functions");
  GroupBox1.set_framed(true);
  GroupBox1.set_geometry({8, 136, 250, 73});
  GroupBox1.set_visible(false);
  Auto_Load_Chb.set_caption("Autoload file every");
  Auto_Load_Chb.set_geometry({12, 20, 130, 17});
  SpinEdit1.set_geometry({146, 18, 49, 21});
  Label1.set_caption("Sec");
  Label1.set_geometry({200, 21, 30, 13});
  CheckBox2.set_caption("Send if file changed");
  CheckBox2.set_geometry({12, 46, 150, 17});

  TntGroupBox1.set_caption("კონტროლერის პარამეტრები");
  TntGroupBox1.set_framed(true);
  TntGroupBox1.set_geometry({266, 4, 259, 108});
  RadioGroup1.set_caption("Flash");
  RadioGroup1.set_items({"OFF", "ON"});
  RadioGroup1.set_columns(2);
  RadioGroup1.set_geometry({12, 22, 120, 41});
  const auto hidden_group = [](controls::RadioGroup& group, const char* caption,
                               std::vector<std::string> items) {
    group.set_caption(caption);
    group.set_items(std::move(items));
    group.set_geometry({140, 22, 110, 41});
    group.set_visible(false);
  };
  hidden_group(RadioGroup3, "Inverse Signals", {"WOSHMT", "SHMITH"});
  hidden_group(RadioGroup2, "Controlled by", {"PC", "MODEM"});
  hidden_group(RadioGroup4, "Timer used", {"NO", "YES"});
  hidden_group(RadioGroup5, "Temperature sensor used", {"NO", "YES"});
  hidden_group(RadioGroup6, "Events from tablo", {"DISABLE", "ENABLE"});
  hidden_group(TntRadioGroup1, "ტემპ. საათის სექცია",
               {"OFF", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});

  SpinEdit3.set_geometry({274, 116, 49, 21});
  SpinEdit3.set_visible(false);
  TntLabel3.set_caption("თანრიგების რაოდენობა");
  TntLabel3.set_geometry({330, 119, 180, 13});
  TntLabel3.set_visible(false);
  SpinEdit10.set_geometry({274, 116, 49, 21});
  TntLabel2.set_caption("პროდუქტების რაოდენობა");
  TntLabel2.set_geometry({330, 119, 180, 13});
  CheckBox9.set_caption("განათების მართვა");
  CheckBox9.set_visible(false);
  TntCheckBox3.set_caption("სიკაშკაშის მართვა");
  TntCheckBox3.set_visible(false);
  TntCheckBox1.set_caption("Protocol panel");
  TntCheckBox1.set_geometry({12, 118, 150, 17});

  Panel1.set_geometry({8, 140, 517, kProtocolPanelHeight});
  Memo3.set_geometry({0, 0, 517, 192});
  Button4.set_caption("Clear memo");
  Button4.set_geometry({0, 198, 90, 25});
  Memo1.set_visible(false);
  Memo2.set_visible(false);
  Btn_OK_.set_caption("Close");
  Btn_OK_.set_geometry({450, 370, 75, 25});
  TntStatusBar1.set_panels({{"", 50, controls::Alignment::Left}});
  TntStatusBar1.set_geometry(
      {0, client_height() - kStatusBarHeight, client_width(), kStatusBarHeight});
}

// ---- Showing and closing ----

void TForm2::FormShow() {
  app::TForm1& main = program_.Form1;
  display::TForm13& automatic = program_.Form13;
  set_top(automatic.visible() ? automatic.top() + automatic.height() : main.top());
  set_left(main.width() + 20);
  main.Timer1.set_enabled(false);

  std::error_code error;
  if (!std::filesystem::exists(main.data_file(), error)) {
    std::string lines;
    for (int i = 0; i < 10; ++i)
      lines += "0.000\r\n";
    base::replace_file_atomically(main.data_file(), lines);
  }

  SpinEdit1.set_value(rounded_ratio(main.Link_Settings.auto_load_interval_ms, 1000));
  SpinEdit5.set_value(rounded_ratio(main.Link_Settings.timeout_ms, 100));
  CheckBox2.set_checked(main.Link_Settings.send_if_changed);
  SpinEdit4.set_value(main.Link_Settings.attempts);
  SpinEdit1.set_enabled(Auto_Load_Chb.checked());
  Label1.set_enabled(Auto_Load_Chb.checked());

  display::TForm12& tablo = program_.Form12;
  tablo.Panel1.set_visible(tablo.RadioGroup2.item_index() != 0);
  automatic.Button3.set_enabled(std::filesystem::exists(automatic.Schedule_File(), error));
  automatic.TntRadioGroup2Click();
  automatic.TntRadioGroup1Click();
}

void TForm2::FormHide() {
  display::TForm13& automatic = program_.Form13;
  if (automatic.visible())
    automatic.set_top(program_.Form1.top());
}

void TForm2::Btn_OK_Click() {
  app::TForm1& main = program_.Form1;
  main.Link_Settings.auto_load_interval_ms = SpinEdit1.value() * 1000;
  main.Link_Settings.send_if_changed = CheckBox2.checked();
  main.Link_Settings.timeout_ms = SpinEdit5.value() * 100;
  main.Link_Settings.attempts = SpinEdit4.value();
  for (int k = 1; k <= 10; ++k)
    main.row_labels[k - 1]->set_caption(program_.Form12.name_edits[k - 1]->text());
  hide();
  main.Save_Settings();
}

// ---- Port selection and discovery ----

void TForm2::ComboBox1Change() {
  app::TForm1& main = program_.Form1;
  main.Link_Settings.port_name = ComboBox1.text();
  if (main.Port_Handle != link::kNoPort) {
    link::Close_Port(program_.ports, main.Port_Handle);
  } else {
    main.Save_Settings();
  }
  main.Port_Handle = link::Open_Port(program_.ports, main.Link_Settings.port_name,
                                     main.Link_Settings.baud, main.Link_Settings.parity);
  ComboBox1.set_color(main.Port_Handle == link::kFailedPort ? controls::kColorRed
                                                            : controls::kColorWindow);
  if (main.Port_Handle == link::kFailedPort && !main.Link_Settings.port_name.empty())
    note_open_failure();
}

void TForm2::note_open_failure() {
  const std::optional<link::OpenFailure> failure = program_.ports.last_open_failure();
  if (!failure)
    return;
  const std::string text = link::Describe_Open_Failure(*failure);
  if (std::find(Open_Failures.begin(), Open_Failures.end(), text) != Open_Failures.end())
    return;
  Open_Failures.push_back(text);
  Memo3.add_line(text);
  services_.diagnostic(text);
}

std::string TForm2::Transport_Failure_Detail() const {
  std::string detail;
  for (const std::string& failure : Open_Failures)
    detail += (detail.empty() ? "" : "\n") + failure;
  if (!detail.empty())
    return detail;
  if (!unanswered_ports_.empty()) {
    for (const std::string& port : unanswered_ports_)
      detail += (detail.empty() ? "" : ", ") + port;
    return "No tablo answered on " + detail + ".";
  }
  return "No serial port was found: plug in the adapter, or name the port in " +
         program_.Form1.Program_Dir + "ports/.";
}

void TForm2::ComboBox11Change() {
  program_.Form1.Link_Settings.baud = ComboBox11.text();
  ComboBox1Change();
}

void TForm2::ComboBox3Change() {
  program_.Form1.Link_Settings.parity = ComboBox3.text();
  ComboBox1Change();
}

void TForm2::Button2Click() {
  app::TForm1& main = program_.Form1;
  link::CommandLink& link = program_.Link;
  if (main.Verify_After_Send) {
    main.Transport_Present = true;
    return;
  }
  // A scripted run names its port: once that port has answered, it is not searched for again.
  const std::string& fixed_port = program_.Fixed_Port;
  if (!fixed_port.empty() && program_.Fixed_Port_Identified && link::is_open(main.Port_Handle)) {
    main.Transport_Present = true;
    return;
  }
  main.StatusBar1.set_panel_text(0, "Searching tablos port");
  services_.process_events();

  const std::string command = link.Command_Text;
  // Whatever happens on the way, the caller's command and the search flag come back.
  const base::ScopeExit restore([&] {
    link.Command_Text = command;
    main.Port_Search_Active = false;
  });
  ComboBox1.set_color(controls::kColorWindow);
  main.Transport_Present = false;
  main.Port_Search_Active = true;
  std::string candidate = main.Link_Settings.port_name;
  ComboBox1.clear_items();
  Open_Failures.clear();
  unanswered_ports_.clear();

  const int last_probed = fixed_port.empty() ? kLastProbedPort : kFirstProbedPort;
  for (int n = kFirstProbedPort; n <= last_probed && !main.Transport_Present; ++n) {
    const std::string name = fixed_port.empty() ? "COM" + std::to_string(n) : fixed_port;
    main.Link_Settings.port_name = name;
    if (main.Port_Handle != link::kNoPort)
      link::Close_Port(program_.ports, main.Port_Handle);
    main.Port_Handle =
        link::Open_Port(program_.ports, name, main.Link_Settings.baud, main.Link_Settings.parity);
    if (main.Port_Handle == link::kFailedPort) {
      // Names past the adapters present lead nowhere; only a device that would not open is news.
      const std::optional<link::OpenFailure> failure = program_.ports.last_open_failure();
      if (failure && !failure->device.empty())
        note_open_failure();
      continue;
    }
    main.StatusBar1.set_panel_text(1, name);
    services_.process_events();
    ComboBox1.add_item(name);
    ComboBox1.set_text(name);
    link.Command_Text = "WHO=";
    link.Run_Command();
    if (link.Outcome.Identified) {
      main.Transport_Present = true;
      candidate = name;
    } else {
      unanswered_ports_.push_back(name);
    }
  }

  program_.Fixed_Port_Identified = !fixed_port.empty() && main.Transport_Present;
  if (main.Transport_Present) {
    ComboBox1.set_text(candidate);
  } else if (!ComboBox1.items().empty()) {
    ComboBox1.set_item_index(0);
  } else {
    ComboBox1.set_text("");
  }
  ComboBox1Change();
}

// ---- Link and display settings ----

void TForm2::SpinEdit5Change() {
  program_.Form1.Link_Settings.timeout_ms = SpinEdit5.value() * 100;
  program_.Form1.Save_Settings();
}

void TForm2::SpinEdit4Change() {
  program_.Form1.Link_Settings.attempts = SpinEdit4.value();
  program_.Form1.Save_Settings();
}

void TForm2::CheckBox2Click() {
  program_.Form1.Link_Settings.send_if_changed = CheckBox2.checked();
  program_.Form1.Save_Settings();
}

void TForm2::SpinEdit1Change() {
  program_.Form1.Link_Settings.auto_load_interval_ms = SpinEdit1.value() * 1000;
  program_.Form1.Save_Settings();
}

void TForm2::CheckBox5Click() {
  app::TForm1& main = program_.Form1;
  if (CheckBox5.checked()) {
    main.Btn_Read_.set_visible(false);
    RadioGroup6.set_item_index(-1);
    RadioGroup6.set_enabled(false);
  } else {
    main.Btn_Read_.set_visible(true);
    RadioGroup6.set_enabled(true);
  }
  Buttons_arrange();
  main.Save_Settings();
}

void TForm2::SpinEdit3Change() {
  app::TForm1& main = program_.Form1;
  if (main.Settings_Loading)
    return;
  const int digits = SpinEdit3.value();
  if (digits > Previous_Digits) {
    for (controls::Edit* edit : main.row_edits)
      edit->set_text(edit->text() + "0");
  }
  for (int slot = 1; slot <= 10; ++slot)
    main.Slot_Changed(slot);
  Previous_Digits = digits;
}

void TForm2::SpinEdit10Change() {
  program_.Form1.FormResize();
}

void TForm2::CheckBox9Click() {
  app::TForm1& main = program_.Form1;
  display::TForm13& automatic = program_.Form13;
  if (CheckBox9.checked()) {
    automatic.GroupBox5.set_visible(true);
    automatic.Button3.set_top(automatic.GroupBox5.geometry().bottom() + 5);
    main.RadioGroup2.set_visible(true);
    main.Panel2.set_height(main.RadioGroup2.geometry().bottom() + 25);
  } else {
    automatic.GroupBox5.set_visible(false);
    automatic.Button3.set_top(automatic.TntGroupBox1.geometry().bottom() + 5);
    main.RadioGroup2.set_visible(false);
    main.Panel2.set_height(main.RadioGroup2.top() + 25);
  }
  automatic.Btn_Close_.set_top(automatic.Button3.top());
  automatic.set_height(automatic.Btn_Close_.geometry().bottom() + automatic.TntStatusBar1.height() +
                       42);
  main.FormResize();
  main.Save_Settings();
}

void TForm2::TntCheckBox3Click() {
  program_.Form1.RadioGroup1.set_visible(TntCheckBox3.checked());
  program_.Form1.Save_Settings();
}

void TForm2::TntCheckBox1Click() {
  Panel1.set_height(TntCheckBox1.checked() ? kProtocolPanelHeight : 0);
  Panel1.set_visible(TntCheckBox1.checked());
  Btn_OK_.set_top(Panel1.geometry().bottom() + 5);
  set_height(Btn_OK_.geometry().bottom() + TntStatusBar1.height() + 40);
  TntStatusBar1.set_top(client_height() - TntStatusBar1.height());
  display::TForm13& automatic = program_.Form13;
  if (automatic.visible() && automatic.top() > top())
    automatic.set_top(top() + height());
}

void TForm2::Button4Click() {
  Memo3.clear();
}

void TForm2::Buttons_arrange() {
  app::TForm1& main = program_.Form1;
  const int width = (main.ProgressBar1.width() - 20) / 2;
  main.Btn_Send_.set_width(width);
  main.Btn_Read_.set_width(width);
  main.Btn_Send_.set_left(main.ProgressBar1.left());
  main.Btn_Read_.set_left(main.ProgressBar1.left() + main.Btn_Send_.width() + 20);
}

// ---- Controller options ----

void TForm2::RadioGroup2Click() {
  const app::TForm1& main = program_.Form1;
  if (!main.Settings_Loading && !main.Reading_Back && !main.Settings_Sending &&
      RadioGroup2.item_index() >= 0) {
    RadioGroup4Click();
  }
}

void TForm2::RadioGroup4Click() {
  app::TForm1& main = program_.Form1;
  const int brightness = main.RadioGroup1.item_index();
  const int back_light = main.RadioGroup2.item_index();
  {
    const bool was_loading = main.Settings_Loading;
    main.Settings_Loading = true;
    const base::ScopeExit restore([&] { main.Settings_Loading = was_loading; });
    arrange_choices(brightness, back_light);
  }
  Buttons_arrange();
}

void TForm2::arrange_choices(int brightness, int back_light) {
  app::TForm1& main = program_.Form1;
  display::TForm13& automatic = program_.Form13;
  const bool tablo_timed = RadioGroup4.item_index() == 1 || RadioGroup2.item_index() != 0;
  if (tablo_timed) {
    main.RadioGroup1.set_items(
        {main.minLabel.caption(), "25%", "50%", "75%", "100%", main.autoLabel.caption()});
    main.RadioGroup1.set_columns(6);
    main.RadioGroup2.set_items(
        {main.offLabel.caption(), main.onLabel.caption(), main.autoLabel.caption()});
    main.RadioGroup2.set_columns(3);
    automatic.Enable_For_Current_Modes();
    automatic.TntRadioGroup1.set_enabled(true);
    automatic.TntRadioGroup2.set_enabled(true);
  } else {
    main.RadioGroup1.set_items({main.minLabel.caption(), "25%", "50%", "75%", "100%"});
    main.RadioGroup1.set_columns(5);
    main.RadioGroup2.set_items({main.offLabel.caption(), main.onLabel.caption()});
    main.RadioGroup2.set_columns(2);
    for (controls::Control* c : std::initializer_list<controls::Control*>{
             &automatic.DateTimePicker1, &automatic.DateTimePicker2, &automatic.DateTimePicker3,
             &automatic.DateTimePicker4, &automatic.SpinEdit6, &automatic.SpinEdit7,
             &automatic.SpinEdit8, &automatic.SpinEdit9, &automatic.Label23, &automatic.Label24,
             &automatic.Label25, &automatic.Label26})
      c->set_enabled(true);
    automatic.TntRadioGroup1.set_enabled(false);
    automatic.TntRadioGroup2.set_enabled(false);
    automatic.TntRadioGroup1.set_item_index(0);
    automatic.TntRadioGroup2.set_item_index(0);
  }
  const auto count = [](const controls::RadioGroup& group) {
    return static_cast<int>(group.items().size());
  };
  main.RadioGroup1.set_item_index(brightness < count(main.RadioGroup1) ? brightness : -1);
  main.RadioGroup2.set_item_index(back_light < count(main.RadioGroup2) ? back_light : -1);
}

}  // namespace tablo::settings
