#pragma once

#include <array>
#include <functional>

#include "controls/controls.h"

namespace tablo::display {

// What the tablo-type window reaches outside itself.
struct TabloTypeLinks {
  controls::SpinEdit& product_count;   // settings dialog SpinEdit10
  const bool& settings_loading;        // main window Settings_Loading
  std::function<void()> lay_out_main;  // main window FormResize
};

// Holder of the tablo type, the ten product names and the currencies; never shown.
class TForm12 : public controls::Window {
  TabloTypeLinks links_;

 public:
  static constexpr int kPriceTablo = 1;
  // What the name edits and currency boxes hold until the configuration says otherwise.
  static constexpr std::array<const char*, 10> kDefaultProductNames = {
      "PREMIUM", "EURO REGULAR", "REGULAR", "EURO DIESEL", "DIESEL", "SUPER", "", "", "", ""};
  static constexpr std::array<const char*, 5> kDefaultCurrencies = {"USD", "EUR", "GBP", "RUR",
                                                                    "FRF"};

  explicit TForm12(TabloTypeLinks links);

  controls::RadioGroup RadioGroup2{this};  // tablo type
  controls::Panel Panel1{this};            // product names
  controls::Label TntLabel1{&Panel1};
  controls::Edit Edit2_1{&Panel1}, Edit2_2{&Panel1}, Edit2_3{&Panel1}, Edit2_4{&Panel1},
      Edit2_5{&Panel1}, Edit2_6{&Panel1}, Edit2_7{&Panel1}, Edit2_8{&Panel1}, Edit2_9{&Panel1},
      Edit2_10{&Panel1};
  controls::Panel Panel2{this};  // currencies
  controls::SpinEdit SpinEdit1{this, 1, 5, 5};
  controls::Label TntLabel2{this};
  controls::ComboBox TntComboBox1{&Panel2}, TntComboBox2{&Panel2}, TntComboBox3{&Panel2},
      TntComboBox4{&Panel2}, TntComboBox5{&Panel2};

  std::array<controls::Edit*, 10> name_edits{};
  std::array<controls::ComboBox*, 5> currency_boxes{};

  void RadioGroup2Click();
  void SpinEdit1Change();
};

}  // namespace tablo::display
