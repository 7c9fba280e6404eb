#pragma once

#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"

namespace tablo::app {
class Program;
}

namespace tablo::settings {

// The settings dialog: link parameters, display counts, the controller options, the port
// controls and the protocol panel with the log of lines received from the tablo.
class TForm2 : public controls::Window {
  app::Program& program_;
  controls::Services& services_;

 public:
  static constexpr const char* kCaption = "Settings";
  static constexpr int kProtocolPanelHeight = 225;

  explicit TForm2(app::Program& program);

  // ---- Port settings ----
  controls::Panel SerialPort1{this};
  controls::SpinEdit SpinEdit5{&SerialPort1, 5, 100, 5};  // command time-out, x100 ms
  controls::Label Label5{&SerialPort1};
  controls::Label TntLabel1{&SerialPort1};
  controls::ComboBox ComboBox1{&SerialPort1};   // port
  controls::ComboBox ComboBox11{&SerialPort1};  // baud rate
  controls::ComboBox ComboBox3{&SerialPort1};   // parity
  controls::Button Button2{&SerialPort1};       // "Refresh": discovery

  // ---- Interface settings ----
  controls::Panel GroupBox4{this};
  controls::SpinEdit SpinEdit4{&GroupBox4, 1, 10, 1};  // attempts
  controls::Label TntLabel4{&GroupBox4};
  controls::CheckBox CheckBox3{&GroupBox4};  // checksums
  controls::CheckBox CheckBox5{&GroupBox4};  // one-way link

  // ---- Auto functions (hidden) ----
  controls::Panel GroupBox1{this};
  controls::CheckBox Auto_Load_Chb{&GroupBox1};
  controls::SpinEdit SpinEdit1{&GroupBox1, 1, 1000, 5};  // auto-load interval, s
  controls::Label Label1{&GroupBox1};
  controls::CheckBox CheckBox2{&GroupBox1};  // send if file changed

  // ---- Controller parameters ----
  controls::Panel TntGroupBox1{this};
  controls::RadioGroup RadioGroup1{&TntGroupBox1};     // Flash
  controls::RadioGroup RadioGroup3{&TntGroupBox1};     // Inverse Signals
  controls::RadioGroup RadioGroup2{&TntGroupBox1};     // Controlled by
  controls::RadioGroup RadioGroup4{&TntGroupBox1};     // Timer used
  controls::RadioGroup RadioGroup5{&TntGroupBox1};     // Temperature sensor used
  controls::RadioGroup RadioGroup6{&TntGroupBox1};     // Events from tablo
  controls::RadioGroup TntRadioGroup1{&TntGroupBox1};  // time/temperature section

  // ---- Display counts and switches ----
  controls::SpinEdit SpinEdit3{this, 1, 5, 5};  // digits
  controls::Label TntLabel3{this};
  controls::SpinEdit SpinEdit10{this, 1, 10, 10};  // products
  controls::Label TntLabel2{this};
  controls::CheckBox CheckBox9{this};     // back-light control
  controls::CheckBox TntCheckBox3{this};  // brightness control
  controls::CheckBox TntCheckBox1{this};  // protocol panel

  // ---- Protocol panel ----
  controls::Panel Panel1{this};
  controls::Memo Memo3{&Panel1};
  controls::Button Button4{&Panel1};  // "Clear memo"

  controls::Memo Memo1{this};  // work lists
  controls::Memo Memo2{this};
  controls::Button Btn_OK_{this};  // "Close"
  controls::StatusBar TntStatusBar1{this};

  int Previous_Digits = 0;
  // Why ports could not be opened by the last discovery, and since by a port change.
  std::vector<std::string> Open_Failures;
  // What the operator reads below "Please check transport device".
  std::string Transport_Failure_Detail() const;

  // ---- Handlers ----
  void FormShow();
  void FormHide();
  void Btn_OK_Click();
  void ComboBox1Change();
  void ComboBox11Change();
  void ComboBox3Change();
  void Button2Click();
  void SpinEdit5Change();
  void SpinEdit4Change();
  void CheckBox2Click();
  void SpinEdit1Change();
  void CheckBox5Click();
  void SpinEdit3Change();
  void SpinEdit10Change();
  void CheckBox9Click();
  void TntCheckBox3Click();
  void TntCheckBox1Click();
  void Button4Click();
  void Buttons_arrange();
  void RadioGroup2Click();
  void RadioGroup4Click();
  // Sends the controller settings frame "SETS=" and keeps the settings in the configuration.
  void Send_Settings();

 private:
  // After a failed open: the reason goes to the protocol log, out of the program, and to the list.
  void note_open_failure();
  void lay_out_design();
  // The brightness and back-light choices for a tablo with or without its own timer.
  void arrange_choices(int brightness, int back_light);
  std::vector<std::string> unanswered_ports_;  // opened by the last discovery, no tablo answered
};

}  // namespace tablo::settings
