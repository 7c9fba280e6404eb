#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"
#include "link/read_back.h"
#include "link/serial_port.h"
#include "link/transaction.h"
#include "link/value_slots.h"

namespace tablo::app {

class Program;

// The main window: the ten value slots, the write and read buttons, the brightness and back-light
// selectors, the status bar and the menus. It owns the program's shared state.
class TForm1 : public controls::Window {
  Program& program_;
  controls::Services& services_;

 public:
  static constexpr const char* kApplicationTitle = "Zozuvoru_Vivid";
  static constexpr const char* kCaption = "\"KESTA\" LTD. Uploader";
  static constexpr const char* kSettingsFileName = "Universal_tablo.ini";
  static constexpr const char* kDataFileName = "Tablo_data.tbl";
  static constexpr const char* kTestPatternShown = "Tablo shows test pattern until next write";

  explicit TForm1(Program& program);

  // By slot (entry 0 unused): a line of the data file, or nothing.
  using SlotLines = std::array<std::optional<std::string>, link::kSlotCount + 1>;

  // ---- Shared state ----
  bool Starting_Up = false;
  bool Settings_Loading = false;
  bool Settings_Sending = false;
  bool Reading_Back = false;
  bool Verify_After_Send = false;
  bool Transport_Present = false;
  bool Port_Search_Active = false;
  bool Test_Mode = false;  // while the test dialog is open; nothing writes the data file
  bool Closing = false;

  link::LinkSettings Link_Settings;
  link::PortHandle Port_Handle = link::kNoPort;
  link::ValueFieldArray Value_Fields;
  char Last_Key = '\0';
  std::string Data_File_Name;
  std::string Program_Dir;   // ends with a path separator
  std::string Current_Data;  // the ten lines of the last data-file load, joined
  std::string Previous_Data;
  std::string Expected_Text;   // the values of the last upload as they went out, joined
  std::string Read_Back_Text;  // the ten values of the last good read-back, joined
  // The lines of the data file that were no value, by slot, as the file held them. A marked slot
  // shows "000" but holds no price: the write refuses while a checked slot is marked, and saves
  // write its line back as it was. The operator's typing into the slot or a sound file clears it.
  SlotLines Damaged_Lines;
  std::string Morning_Time;
  std::string Evening_Time;
  std::string OFF_Time;
  std::string ON_Time;

  std::filesystem::path settings_file() const { return Program_Dir + kSettingsFileName; }
  std::filesystem::path data_file() const { return Program_Dir + Data_File_Name; }

  // ---- Controls ----
  controls::Panel Panel4{this};
  std::array<controls::Label*, link::kSlotCount> row_labels{};
  std::array<controls::Edit*, link::kSlotCount> row_edits{};
  std::array<controls::CheckBox*, link::kSlotCount> row_checks{};
  controls::Label Label3_1{&Panel4}, Label3_2{&Panel4}, Label3_3{&Panel4}, Label3_4{&Panel4},
      Label3_5{&Panel4}, Label3_6{&Panel4}, Label3_7{&Panel4}, Label3_8{&Panel4}, Label3_9{&Panel4},
      Label3_10{&Panel4};
  controls::Edit Edit1{&Panel4}, Edit2{&Panel4}, Edit3{&Panel4}, Edit4{&Panel4}, Edit5{&Panel4},
      Edit6{&Panel4}, Edit7{&Panel4}, Edit8{&Panel4}, Edit9{&Panel4}, Edit10{&Panel4};
  // Odd rows and even rows have check boxes of their own families.
  controls::CheckBox CheckBox1{&Panel4}, CheckBox1a{&Panel4}, CheckBox2{&Panel4},
      CheckBox2a{&Panel4}, CheckBox3{&Panel4}, CheckBox3a{&Panel4}, CheckBox4{&Panel4},
      CheckBox4a{&Panel4}, CheckBox5{&Panel4}, CheckBox5a{&Panel4};
  controls::Panel Panel1{&Panel4};  // currency tablo parts, never shown

  controls::Panel Panel2{this};
  controls::ProgressBar ProgressBar1{&Panel2};
  controls::Button Btn_Send_{&Panel2};
  controls::Button Btn_Read_{&Panel2};
  controls::Button Btn_Time{&Panel2};
  controls::RadioGroup RadioGroup1{&Panel2};  // brightness
  controls::RadioGroup RadioGroup2{&Panel2};  // back-light
  controls::Label Label3{&Panel2};            // the PC's clock

  controls::Label minLabel{this}, autoLabel{this}, offLabel{this}, onLabel{this};
  controls::StatusBar StatusBar1{this};

  controls::Timer Timer1;  // auto-load of the data file
  controls::Timer Timer2;  // time-out tick of a transaction
  controls::Timer Timer3;  // the start-up work, once
  controls::Timer Timer5;  // clock and unsolicited lines

  // Each group of methods below names the file that holds it.

  // ---- Start-up, shut-down, the reader tick, the selectors (main_window.cpp) ----
  void FormCreate();
  void Timer3Timer();
  void FormClose();
  void Timer5Timer();
  void RadioGroup1Click();
  void RadioGroup2Click();

  // ---- Value slots 1 to 10 (main_window.cpp; typing rules: link/value_slots.cpp) ----
  void Slot_Changed(int slot);
  void Edit_Click(int slot);
  void Edit_KeyPress(int slot, char key);
  void Apply_Row_Check(int row);   // CheckBox1 .. CheckBox5: slots 1, 3, 5, 7, 9
  void Apply_Slot_Check(int row);  // CheckBox1a .. CheckBox5a: slots 2, 4, 6, 8, 10
  int Digits() const;
  // Puts a text into a value edit from code: no typed key is behind it, and the data file is saved
  // only when `save_data_file` is set. The slot's text is no damaged line any more.
  void Set_Slot_Text(int slot, const std::string& text, bool save_data_file);
  // The first checked slot whose text came from a damaged line of the data file, or 0.
  int First_Damaged_Slot() const;

  // ---- Test patterns (main_window.cpp) ----
  // The test dialog opens: the values are saved and remembered, and nothing writes the data file
  // until it closes.
  void Begin_Test_Mode();
  // The test dialog closes: the remembered values go back into the edits, unsent. Closed while an
  // exchange runs, it ends when the exchange does.
  void End_Test_Mode();

  // ---- Layout of the value rows and the window (main_window.cpp) ----
  void FormResize();

  // ---- The configuration file's window settings (settings_store.cpp) ----
  void Load_Settings();
  void Save_Settings();

  // ---- The controller's settings: saved, loaded, sent (controller_config.cpp) ----
  void Save_Controller_Settings();
  void Load_Controller_Settings();
  // Sends the controller command in the link's Command_Text and reports its outcome.
  void Send_Controller_Setting();

  // ---- Discovery and the upload of the ten values (upload.cpp) ----
  // Discovery for an exchange the operator started; without a tablo the operator is told why.
  bool Find_Tablo();
  void Send_Data();

  // ---- The read-back of everything the tablo holds (read_back.cpp) ----
  void Read_Data();

  // ---- Exchanges (main_window.cpp) ----
  // True while an upload or a read-back runs: nothing may start another exchange meanwhile.
  bool Exchange_Running() const { return exchange_depth_ > 0; }

  // ---- The data file (data_file.cpp) ----
  void Load1Click();
  void Save1Click();
  void Show1Click();

 private:
  // main_window.cpp
  void lay_out_design();
  void build_menu();
  // Where a value row's label, edit and check box lie.
  void place_row(int row);
  // One selector chose its automatic item or a fixed one: the matching side of the auto-controls
  // dialog follows, and the dialog shows while either side is automatic.
  void show_automatic_side(bool automatic, controls::RadioGroup& mode, controls::Panel& frame,
                           bool other_side_automatic);
  // While it lives, the controls of other windows that could start an exchange are disabled; an
  // exchange nested in another (the upload's read-back) leaves them to the outer one.
  class ExchangeScope {
   public:
    explicit ExchangeScope(TForm1& form);
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

   private:
    TForm1& form_;
    std::vector<std::pair<controls::Control*, bool>> controls_;
    bool load_menu_enabled_ = true;
  };

  // Tints the edits of damaged slots.
  void show_damage_marks();
  // What the test patterns must give back: the values saved when the dialog opened.
  void remember_test_values();

  // read_back.cpp: the reply's checks, and putting what the tablo holds into the windows.
  // The controller fields of a reply that was taken; nothing when it was refused.
  std::optional<link::ControllerFields> check_read_reply();
  void apply_read_back(const std::optional<link::ControllerFields>& controller);
  void apply_controller_fields(const link::ControllerFields& fields);
  // upload.cpp: a checked slot that holds a damaged line stops the write, and the operator is
  // told which row. True when it refused.
  bool refuse_damaged_slots();

  bool slot_change_guard_ = false;
  bool slot_change_saves_ = true;
  // The slot that the operator's last key went to, until that key's change reaches Slot_Changed.
  int typed_slot_ = 0;
  int exchange_depth_ = 0;
  link::ValueFieldArray test_values_;
  SlotLines test_damaged_lines_;
  bool test_pattern_written_ = false;
  bool test_end_pending_ = false;
};

}  // namespace tablo::app
