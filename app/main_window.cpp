#include "app/main_window.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/program.h"
#include "base/atomic_file.h"
#include "base/local_time.h"
#include "base/scope_exit.h"

namespace tablo::app {

namespace {

using namespace std::chrono_literals;

constexpr const char* kLoadMenuCaption = "Load  data File";
constexpr const char* kLaidOutCaption = "\"KESTA\" LTD. Tesmar Transport v1.11";
constexpr int kRowPitch = 30;
constexpr int kStartUpHeight = 285;
// A device that streams without pause must not keep the reader of unsolicited lines from
// returning to the operator.
constexpr int kMaxBytesPerReaderTick = 4096;
// The automatic items of the brightness and back-light selectors.
constexpr int kBrightnessAutomatic = 5;
constexpr int kBackLightAutomatic = 2;
// The background of an edit whose text came from a damaged line of the data file.
constexpr controls::Color kDamagedSlotColor = 0x00C0C0FF;

controls::Font make_font(const char* family, int pixel_size, bool bold, controls::Color color) {
  return {family, pixel_size, bold, color};
}

}  // namespace

TForm1::TForm1(Program& program)
    : program_(program),
      services_(program.services),
      Timer1(program.services, 1000ms, false),
      Timer2(program.services, 10ms, false),
      Timer3(program.services, 100ms, true),
      Timer5(program.services, 1000ms, true) {
  row_labels = {&Label3_1, &Label3_2, &Label3_3, &Label3_4, &Label3_5,
                &Label3_6, &Label3_7, &Label3_8, &Label3_9, &Label3_10};
  row_edits = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9, &Edit10};
  row_checks = {&CheckBox1,  &CheckBox1a, &CheckBox2,  &CheckBox2a, &CheckBox3,
                &CheckBox3a, &CheckBox4,  &CheckBox4a, &CheckBox5,  &CheckBox5a};
  build_menu();
  lay_out_design();

  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    controls::Edit& edit = *row_edits[slot - 1];
    edit.on_change = [this, slot] { Slot_Changed(slot); };
    edit.on_click = [this, slot] { Edit_Click(slot); };
    edit.on_key_press = [this, slot](char key) { Edit_KeyPress(slot, key); };
  }
  for (int row = 1; row <= 5; ++row) {
    row_checks[2 * row - 2]->on_click = [this, row] { Apply_Row_Check(row); };
    row_checks[2 * row - 1]->on_click = [this, row] { Apply_Slot_Check(row); };
  }
  // Each starter of an exchange refuses while another runs: the transaction pumps messages.
  Btn_Send_.on_click = [this] {
    if (!Exchange_Running())
      Send_Data();
  };
  Btn_Read_.on_click = [this] {
    if (!Exchange_Running())
      Read_Data();
  };
  RadioGroup1.on_click = [this] { RadioGroup1Click(); };
  RadioGroup2.on_click = [this] { RadioGroup2Click(); };
  on_close = [this] { FormClose(); };
  on_resize = [this] { FormResize(); };
  Timer1.on_tick = [this] {
    if (program_.Form2.Auto_Load_Chb.checked() && !Exchange_Running())
      Load1Click();
  };
  Timer3.on_tick = [this] { Timer3Timer(); };
  Timer5.on_tick = [this] { Timer5Timer(); };

  FormCreate();
}

void TForm1::lay_out_design() {
  set_caption(kCaption);
  set_fixed_size(true);
  set_geometry({20, 20, 0, 0});
  set_font(make_font("MS Sans Serif", 11, false, controls::kColorWindowText));

  Panel4.set_geometry({8, 8, 353, 305});
  for (int row = 1; row <= link::kSlotCount; ++row) {
    controls::Label& label = *row_labels[row - 1];
    // Scalable, unlike the bitmap face of the window font.
    label.set_font(make_font("Tahoma", 21, true, controls::kColorNavy));
    label.set_auto_size(true);
    label.set_width(200);
    label.set_height(25);
    controls::Edit& edit = *row_edits[row - 1];
    edit.set_font(make_font("Tahoma", 21, true, controls::kColorMaroon));
    edit.set_text("1.0000");
    place_row(row);
  }
  Edit9.set_enabled(false);
  Edit10.set_enabled(false);
  for (controls::CheckBox* box : {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4})
    box->set_checked(true);
  Panel1.set_visible(false);

  Panel2.set_geometry({8, 344, 297, 153});
  ProgressBar1.set_geometry({8, 4, 273, 13});
  ProgressBar1.set_range(0, link::CommandLink::kProgressMaximum);
  Btn_Send_.set_geometry({8, 24, 89, 25});
  Btn_Send_.set_caption("ჩაწერა");
  Btn_Send_.set_enabled(false);
  Btn_Read_.set_geometry({104, 24, 81, 25});
  Btn_Read_.set_caption("წაკითხვა");
  Btn_Time.set_geometry({200, 24, 81, 25});
  Btn_Time.set_caption("საათი");
  Btn_Time.set_visible(false);
  RadioGroup1.set_geometry({8, 48, 273, 41});
  RadioGroup1.set_caption("სიკაშკაშე");
  RadioGroup1.set_items({"მინ", "25%", "50%", "75%", "100%", "ავტო"});
  RadioGroup1.set_columns(6);
  RadioGroup2.set_geometry({8, 88, 273, 41});
  RadioGroup2.set_caption("განათება");
  RadioGroup2.set_items({"გამორთული", "ჩართული", "ავტო"});
  RadioGroup2.set_columns(3);
  Label3.set_geometry({8, 136, 60, 13});
  Label3.set_auto_size(true);
  Label3.set_font(make_font("MS Sans Serif", 11, true, controls::kColorWindowText));
  Label3.set_caption(" ");

  minLabel.set_caption("მინ");
  autoLabel.set_caption("ავტო");
  offLabel.set_caption("გამორთული");
  onLabel.set_caption("ჩართული");
  for (controls::Label* hidden : {&minLabel, &autoLabel, &offLabel, &onLabel})
    hidden->set_visible(false);

  StatusBar1.set_panels({{"", 210, controls::Alignment::Left},
                         {"", 67, controls::Alignment::Center},
                         {"", 45, controls::Alignment::Center},
                         {"", 55, controls::Alignment::Center}});
  set_client_size(370, 536);
  StatusBar1.set_geometry({0, client_height() - 26, client_width(), 26});
}

void TForm1::build_menu() {
  using controls::MenuItem;
  Program& program = program_;
  set_menu({
      MenuItem{"File",
               true,
               true,
               {},
               {
                   MenuItem{"Show data File", true, true, [this] { Show1Click(); }, {}},
                   MenuItem{kLoadMenuCaption,
                            true,
                            true,
                            [this] {
                              if (!Exchange_Running())
                                Load1Click();
                            },
                            {}},
                   MenuItem{"Save data File", true, true, [this] { Save1Click(); }, {}},
                   MenuItem{"Exit", true, true, [this] { close(); }, {}},
               }},
      MenuItem{
          "Tools",
          true,
          true,
          {},
          {
              MenuItem{"Settings", true, true, [&program] { program.Form2.show(); }, {}},
              MenuItem{"Auto mode controls", true, true, [&program] { program.Form13.show(); }, {}},
              MenuItem{"Test",
                       true,
                       true,
                       [this, &program] {
                         settings::TForm11& test = program.Form11;
                         test.set_geometry({left(), top() + height(), width(), test.height()});
                         test.show();
                       },
                       {}},
              MenuItem{"Tablo viev", false, true, {}, {}},
          }},
      MenuItem{"About",
               true,
               true,
               [&program] {
                 settings::TAboutBox about(program.Form1.Program_Dir);
                 program.services.show_modal(about);
               },
               {}},
  });
}

// ---- Start-up and shut-down ----

void TForm1::FormCreate() {
  Starting_Up = true;
  Data_File_Name = kDataFileName;
  Morning_Time = Evening_Time = OFF_Time = ON_Time = "00:00:00";
  std::string folder = program_.program_dir.string();
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  Program_Dir = folder;
}

void TForm1::Timer3Timer() {
  // Whatever fails on the way, saving must not stay switched off for the rest of the run.
  const base::ScopeExit start_up_over([this] { Starting_Up = false; });
  set_height(kStartUpHeight);
  Timer3.set_enabled(false);
  // Saves killed half-way (a crash, a power cut) leave their temporary files behind.
  base::remove_stale_temporaries(settings_file());
  base::remove_stale_temporaries(data_file());
  Load_Settings();

  settings::TForm2& settings = program_.Form2;
  settings.ComboBox1.set_text(Link_Settings.port_name);
  settings.ComboBox3.set_text(Link_Settings.parity);
  settings.ComboBox11.set_text(Link_Settings.baud);
  settings.ComboBox1Change();

  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    Value_Fields[slot] = row_edits[slot - 1]->text();
  Current_Data.clear();
  Previous_Data.clear();
  for (controls::TimePicker* picker :
       {&program_.Form13.DateTimePicker1, &program_.Form13.DateTimePicker2,
        &program_.Form13.DateTimePicker3, &program_.Form13.DateTimePicker4}) {
    picker->set_display_format("HH:mm:ss");
  }
  settings.TntCheckBox1Click();
}

void TForm1::FormClose() {
  // A configuration that cannot be written is reported, but must not keep the operator from
  // leaving the program; both saves write the same file, so one box says it all.
  std::string failure;
  for (void (TForm1::*save)() : {&TForm1::Save_Settings, &TForm1::Save_Controller_Settings}) {
    try {
      (this->*save)();
    } catch (const std::exception& error) {
      if (failure.empty())
        failure = error.what();
    }
  }
  if (!failure.empty())
    services_.standard_error(failure);
  Closing = true;
  // The window may close in the middle of an exchange, whose waits pump messages: the exchange
  // ends unanswered and shows no more windows, so the program ends at once.
  program_.Link.Abandon();
  services_.request_quit();
}

void TForm1::Timer5Timer() {
  Label3.set_caption(base::local_time_text(services_.now(), "%H:%M:%S"));
  link::LineAssembler& line = program_.Link.Line;
  for (int bytes = 0; bytes < kMaxBytesPerReaderTick; ++bytes) {
    const auto byte = program_.ports.read_byte(Port_Handle);
    if (!byte)
      break;
    if (!line.push(*byte))
      continue;
    if (!line.line().empty())
      program_.Form2.Memo3.add_line(line.line());
    line.reset();
    services_.process_events();
  }
}

// ---- Brightness and back-light selectors ----

void TForm1::RadioGroup1Click() {
  if (Settings_Loading || Settings_Sending || RadioGroup1.item_index() < 0)
    return;
  display::TForm13& automatic = program_.Form13;
  show_automatic_side(RadioGroup1.item_index() >= kBrightnessAutomatic, automatic.TntRadioGroup2,
                      automatic.TntGroupBox1, RadioGroup2.item_index() >= kBackLightAutomatic);
}

void TForm1::RadioGroup2Click() {
  if (Settings_Loading || Settings_Sending || RadioGroup2.item_index() < 0)
    return;
  display::TForm13& automatic = program_.Form13;
  show_automatic_side(RadioGroup2.item_index() >= kBackLightAutomatic, automatic.TntRadioGroup1,
                      automatic.GroupBox5, RadioGroup1.item_index() >= kBrightnessAutomatic);
}

void TForm1::show_automatic_side(bool automatic, controls::RadioGroup& mode, controls::Panel& frame,
                                 bool other_side_automatic) {
  constexpr int kBySchedule = 1;
  mode.set_item_index(automatic ? kBySchedule : -1);
  mode.set_enabled(automatic);
  frame.set_enabled(automatic);
  if (automatic) {
    program_.Form13.show();
  } else if (!other_side_automatic) {
    program_.Form13.hide();
  }
}

// ---- Value slots ----

int TForm1::Digits() const {
  return program_.Form2.SpinEdit3.value();
}

void TForm1::Slot_Changed(int slot) {
  if (slot_change_guard_)
    return;
  slot_change_guard_ = true;
  const base::ScopeExit release([this] { slot_change_guard_ = false; });

  // The operator's own key puts a value of theirs into a damaged slot.
  if (std::exchange(typed_slot_, 0) == slot && Damaged_Lines[slot]) {
    Damaged_Lines[slot].reset();
    show_damage_marks();
  }
  controls::Edit& edit = *row_edits[slot - 1];
  int caret = edit.caret();
  std::string work = edit.text();
  link::Format_Value(work, caret, Value_Fields[slot], Last_Key, Digits());
  edit.set_text(work);
  edit.set_caret(caret);
  Value_Fields[slot] = edit.text();
  if (slot_change_saves_ && !program_.Form2.Auto_Load_Chb.checked())
    Save1Click();
}

void TForm1::Set_Slot_Text(int slot, const std::string& text, bool save_data_file) {
  // The operator's last key belongs to the last typing, not to this text.
  Last_Key = '\0';
  typed_slot_ = 0;
  if (Damaged_Lines[slot]) {
    Damaged_Lines[slot].reset();
    show_damage_marks();
  }
  slot_change_saves_ = save_data_file;
  const base::ScopeExit restore([this] { slot_change_saves_ = true; });
  row_edits[slot - 1]->set_text(text);
}

int TForm1::First_Damaged_Slot() const {
  // An unchecked slot goes out as zeros whatever it shows.
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    if (Damaged_Lines[slot] && row_checks[slot - 1]->checked())
      return slot;
  }
  return 0;
}

void TForm1::show_damage_marks() {
  for (int slot = 1; slot <= link::kSlotCount; ++slot)
    row_edits[slot - 1]->set_color(Damaged_Lines[slot] ? kDamagedSlotColor
                                                       : controls::kColorWindow);
}

void TForm1::Edit_Click(int slot) {
  controls::Edit& edit = *row_edits[slot - 1];
  if (!edit.text().empty() && edit.text().front() == '0')
    edit.set_caret(0);
}

void TForm1::Edit_KeyPress(int slot, char key) {
  Last_Key = key;
  typed_slot_ = slot;
}

// ---- Test patterns ----

void TForm1::Begin_Test_Mode() {
  // Opened again before a close could end it (an exchange ran): the edits hold a pattern, and the
  // values remembered at the first opening are still the ones to give back.
  if (Test_Mode) {
    test_end_pending_ = false;
    return;
  }
  Save1Click();
  remember_test_values();
  test_pattern_written_ = false;
  Test_Mode = true;
}

void TForm1::remember_test_values() {
  test_values_ = Value_Fields;
  test_damaged_lines_ = Damaged_Lines;
}

void TForm1::End_Test_Mode() {
  if (!Test_Mode)
    return;
  // The upload under way compares and reports what it sent; the values go back after it.
  if (Exchange_Running()) {
    test_end_pending_ = true;
    return;
  }
  test_end_pending_ = false;
  for (int slot = 1; slot <= link::kSlotCount; ++slot) {
    Set_Slot_Text(slot, test_values_[slot], false);
    // An edit whose text did not change would keep what a read in test mode put behind it.
    Value_Fields[slot] = row_edits[slot - 1]->text();
  }
  Damaged_Lines = test_damaged_lines_;
  show_damage_marks();
  Test_Mode = false;
  if (test_pattern_written_)
    StatusBar1.set_panel_text(0, kTestPatternShown);
}

void TForm1::Apply_Row_Check(int row) {
  const int slot = 2 * row - 1;
  const bool checked = row_checks[slot - 1]->checked();
  row_edits[slot - 1]->set_enabled(checked);
  row_labels[slot - 1]->set_enabled(checked);
}

void TForm1::Apply_Slot_Check(int row) {
  const int slot = 2 * row;
  const bool checked = row_checks[slot - 1]->checked();
  row_edits[slot - 1]->set_enabled(checked);
  row_labels[slot - 1]->set_enabled(checked);
}

// ---- Exchanges ----

TForm1::ExchangeScope::ExchangeScope(TForm1& form) : form_(form) {
  if (form_.exchange_depth_++ > 0)
    return;
  Program& program = form_.program_;
  for (controls::Control* starter : std::initializer_list<controls::Control*>{
           &program.Form11.RadioGroup1, &program.Form2.Button2, &program.Form2.ComboBox1,
           &program.Form2.ComboBox11, &program.Form2.ComboBox3}) {
    controls_.emplace_back(starter, starter->enabled());
    starter->set_enabled(false);
  }
  const controls::MenuItem* load = form_.find_menu_item(kLoadMenuCaption);
  load_menu_enabled_ = load == nullptr || load->enabled;
  form_.set_menu_item_enabled(kLoadMenuCaption, false);
}

TForm1::ExchangeScope::~ExchangeScope() {
  if (--form_.exchange_depth_ > 0)
    return;
  for (auto& [control, enabled] : controls_)
    control->set_enabled(enabled);
  form_.set_menu_item_enabled(kLoadMenuCaption, load_menu_enabled_);
  if (form_.test_end_pending_)
    form_.End_Test_Mode();
}

// ---- Layout ----

void TForm1::place_row(int row) {
  // An auto-sized label keeps the size its caption gives it.
  const int pitch = kRowPitch * (row - 1);
  row_labels[row - 1]->set_left(10);
  row_labels[row - 1]->set_top(15 + pitch);
  row_edits[row - 1]->set_geometry({232, 10 + pitch, 81, 33});
  row_checks[row - 1]->set_geometry({320, 15 + pitch, 25, 17});
}

void TForm1::FormResize() {
  if (Closing)
    return;
  set_caption(kLaidOutCaption);
  program_.Form12.RadioGroup2.set_item_index(display::TForm12::kPriceTablo);
  Panel1.set_visible(false);
  for (int row = 1; row <= link::kSlotCount; ++row) {
    place_row(row);
    row_labels[row - 1]->set_visible(true);
    row_edits[row - 1]->set_visible(true);
    row_checks[row - 1]->set_visible(true);
  }
  int panel_height = 24 + kRowPitch * link::kSlotCount;
  const int products = program_.Form2.SpinEdit10.value();
  for (int row = 2; row <= link::kSlotCount; ++row) {
    if (products < row) {
      row_labels[row - 1]->set_visible(false);
      row_edits[row - 1]->set_visible(false);
      row_checks[row - 1]->set_visible(false);
      panel_height -= kRowPitch;
    }
  }
  Panel4.set_height(panel_height);
  Panel2.set_top(Panel4.top() + Panel4.height() + 5);
  constexpr int kStatusBarHeight = 26;
  set_height(Panel4.height() + Panel2.height() + kStatusBarHeight + 70);
  for (int row = 1; row <= 5; ++row)
    Apply_Slot_Check(row);
  set_width(377);
  Panel4.set_width(width() - 25);
  Panel2.set_width(width() - 25);
  program_.Form2.Buttons_arrange();
  ProgressBar1.set_width(width() - 40);
  RadioGroup1.set_width(width() - 40);
  RadioGroup2.set_width(width() - 40);
  Label3.set_top(Panel2.height() - 17);
  for (int row = 1; row <= 5; ++row)
    Apply_Row_Check(row);
  StatusBar1.set_geometry(
      {0, client_height() - kStatusBarHeight, client_width(), kStatusBarHeight});
}

}  // namespace tablo::app
