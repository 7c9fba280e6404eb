#pragma once

#include <array>
#include <functional>

#include "controls/controls.h"

namespace tablo::display {

// What the tablo-type window reaches outside itself.
struct TabloTypeLinks {
  controls::SpinEdit& product_count;   // settings dialog product_count
  const bool& settings_loading;        // main window settings_loading
  std::function<void()> lay_out_main;  // main window fit_to_product_count
};

// Holder of the tablo type, the ten product names and the currencies; never shown.
class TabloTypeDialog : public controls::Window {
  TabloTypeLinks links_;

 public:
  static constexpr int kPriceTablo = 1;
  // What the name edits and currency boxes hold until the configuration says otherwise.
  static constexpr std::array<const char*, 10> kDefaultProductNames = {
      "PREMIUM", "EURO REGULAR", "REGULAR", "EURO DIESEL", "DIESEL", "SUPER", "", "", "", ""};
  static constexpr std::array<const char*, 5> kDefaultCurrencies = {"USD", "EUR", "GBP", "RUR",
                                                                    "FRF"};

  explicit TabloTypeDialog(TabloTypeLinks links);

  controls::RadioGroup tablo_type{this};
  controls::Panel names_panel{this};  // product names
  controls::Label names_label{&names_panel};
  controls::Edit product_name_1{&names_panel}, product_name_2{&names_panel},
      product_name_3{&names_panel}, product_name_4{&names_panel}, product_name_5{&names_panel},
      product_name_6{&names_panel}, product_name_7{&names_panel}, product_name_8{&names_panel},
      product_name_9{&names_panel}, product_name_10{&names_panel};
  controls::Panel currency_panel{this};  // currencies
  controls::SpinEdit currency_count{this, 1, 5, 5};
  controls::Label currency_count_label{this};
  controls::ComboBox currency_1{&currency_panel}, currency_2{&currency_panel},
      currency_3{&currency_panel}, currency_4{&currency_panel}, currency_5{&currency_panel};

  std::array<controls::Edit*, 10> name_edits{};
  std::array<controls::ComboBox*, 5> currency_boxes{};

  void tablo_type_clicked();
  // The names panel shows for every type but the first.
  void show_names_for_type();
  // The ten product names as the edits hold them.
  std::array<std::string, 10> product_names() const;
  // Product 1 to 10.
  void set_product_name(int product, const std::string& name);
  // Currency 1 to 5.
  std::string currency(int currency) const;
  void set_currency(int currency, const std::string& name);
  int currencies() const { return currency_count.value(); }
  void set_currencies(int count) { currency_count.set_value(count); }
  int type_index() const { return tablo_type.item_index(); }
  void choose_price_tablo() { tablo_type.set_item_index(kPriceTablo); }
  void currency_count_changed();
};

}  // namespace tablo::display
