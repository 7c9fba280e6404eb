#include "display/tablo_type.h"

#include <utility>

namespace tablo::display {

TForm12::TForm12(TabloTypeLinks links) : links_(std::move(links)) {
  set_caption("Tablo Viev");
  set_client_size(300, 400);
  name_edits = {&Edit2_1, &Edit2_2, &Edit2_3, &Edit2_4, &Edit2_5,
                &Edit2_6, &Edit2_7, &Edit2_8, &Edit2_9, &Edit2_10};
  currency_boxes = {&TntComboBox1, &TntComboBox2, &TntComboBox3, &TntComboBox4, &TntComboBox5};

  RadioGroup2.set_caption("ტაბლოს ტიპი");
  RadioGroup2.set_items({"ვალუტის ტაბლო", "ფასების ტაბლო"});
  RadioGroup2.set_geometry({8, 8, 280, 41});
  RadioGroup2.set_columns(2);
  Panel1.set_geometry({8, 56, 280, 300});
  TntLabel1.set_caption("პროდუქტების რაოდენობა");
  TntLabel1.set_geometry({8, 4, 200, 13});
  for (std::size_t i = 0; i < name_edits.size(); ++i) {
    name_edits[i]->set_geometry({8, 24 + 26 * static_cast<int>(i), 200, 21});
    name_edits[i]->set_text(kDefaultProductNames[i]);
  }
  Panel2.set_geometry({8, 56, 280, 160});
  SpinEdit1.set_geometry({8, 220, 49, 21});
  TntLabel2.set_caption("ვალუტების რაოდენობა");
  TntLabel2.set_geometry({64, 223, 200, 13});
  for (std::size_t i = 0; i < currency_boxes.size(); ++i) {
    currency_boxes[i]->set_items({kDefaultCurrencies.begin(), kDefaultCurrencies.end()});
    currency_boxes[i]->set_text(kDefaultCurrencies[i]);
    currency_boxes[i]->set_geometry({8, 8 + 28 * static_cast<int>(i), 80, 21});
  }

  RadioGroup2.on_click = [this] { RadioGroup2Click(); };
  SpinEdit1.on_change = [this] { SpinEdit1Change(); };
}

void TForm12::RadioGroup2Click() {
  if (RadioGroup2.item_index() == kPriceTablo) {
    Panel2.set_visible(false);
    SpinEdit1.set_visible(false);
    TntLabel2.set_visible(false);
    Panel1.set_visible(true);
    TntLabel1.set_visible(true);
    links_.product_count.set_visible(true);
  }
  if (!links_.settings_loading)
    links_.lay_out_main();
}

void TForm12::SpinEdit1Change() {
  links_.lay_out_main();
}

}  // namespace tablo::display
