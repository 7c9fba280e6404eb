/*
 * Holds the tablo type, the ten product names and the currencies in a window's controls, with
 * index-based access through two pointer arrays. The constructor fills name_edits and
 * currency_boxes, lays out both panels at the same spot, and wires the type selector and currency
 * count. TabloTypeLinks reaches the settings dialog's product count, the main window's loading
 * flag and its layout callback, so a type or count change can relayout the main window except
 * while settings are loading.
 */
#include "display/tablo_type.h"

#include <utility>

namespace tablo::display {

TabloTypeDialog::TabloTypeDialog(TabloTypeLinks links) : links_(std::move(links)) {
  set_caption("Tablo Viev");
  set_client_size(300, 400);
  // Filled before the loops that index them; array order defines product and currency numbers 1 to
  // 10 and 1 to 5.
  name_edits = {&product_name_1, &product_name_2, &product_name_3, &product_name_4,
                &product_name_5, &product_name_6, &product_name_7, &product_name_8,
                &product_name_9, &product_name_10};
  currency_boxes = {&currency_1, &currency_2, &currency_3, &currency_4, &currency_5};

  tablo_type.set_caption("ტაბლოს ტიპი");
  tablo_type.set_items({"ვალუტის ტაბლო", "ფასების ტაბლო"});
  tablo_type.set_tooltip("Tablo type: currency tablo or price tablo");
  tablo_type.set_geometry({8, 8, 280, 41});
  tablo_type.set_columns(2);
  names_panel.set_geometry({8, 56, 280, 300});
  names_label.set_caption("პროდუქტების რაოდენობა");
  names_label.set_tooltip("Number of products");
  names_label.set_geometry({8, 4, 200, 13});
  for (std::size_t i = 0; i < name_edits.size(); ++i) {
    name_edits[i]->set_geometry({8, 24 + 26 * static_cast<int>(i), 200, 21});
    // The last four defaults are empty names.
    name_edits[i]->set_text(kDefaultProductNames[i]);
  }
  // Shares its origin with the names panel; visibility decides which one shows.
  currency_panel.set_geometry({8, 56, 280, 160});
  currency_count.set_geometry({8, 220, 49, 21});
  currency_count_label.set_caption("ვალუტების რაოდენობა");
  currency_count_label.set_tooltip("Number of currencies");
  currency_count.set_tooltip(currency_count_label.tooltip());
  currency_count_label.set_geometry({64, 223, 200, 13});
  for (std::size_t i = 0; i < currency_boxes.size(); ++i) {
    // Every box offers all five defaults, and box i starts on the i-th one.
    currency_boxes[i]->set_items({kDefaultCurrencies.begin(), kDefaultCurrencies.end()});
    currency_boxes[i]->set_text(kDefaultCurrencies[i]);
    currency_boxes[i]->set_geometry({8, 8 + 28 * static_cast<int>(i), 80, 21});
  }

  tablo_type.on_click = [this] { tablo_type_clicked(); };
  currency_count.on_change = [this] { currency_count_changed(); };
}

void TabloTypeDialog::tablo_type_clicked() {
  // Only the price tablo changes visibility here; any other choice leaves the panels as they are.
  if (tablo_type.item_index() == kPriceTablo) {
    currency_panel.set_visible(false);
    currency_count.set_visible(false);
    currency_count_label.set_visible(false);
    names_panel.set_visible(true);
    names_label.set_visible(true);
    links_.product_count.set_visible(true);
  }
  // settings_loading is a reference, so its current value is read on every click; while loading,
  // the relayout is skipped.
  if (!links_.settings_loading)
    links_.lay_out_main();
}

void TabloTypeDialog::currency_count_changed() {
  links_.lay_out_main();
}

void TabloTypeDialog::show_names_for_type() {
  // Index 0 hides the names; 1, and -1 for no item, show them.
  names_panel.set_visible(tablo_type.item_index() != 0);
}

std::array<std::string, 10> TabloTypeDialog::product_names() const {
  std::array<std::string, 10> names;
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = name_edits[i]->text();
  return names;
}

void TabloTypeDialog::set_product_name(int product, const std::string& name) {
  // Numbers are 1-based: product 1 is name_edits[0], so product must be 1 to 10.
  name_edits[static_cast<std::size_t>(product - 1)]->set_text(name);
}

std::string TabloTypeDialog::currency(int currency) const {
  // Currency 1 is currency_boxes[0]; currency must be 1 to 5.
  return currency_boxes[static_cast<std::size_t>(currency - 1)]->text();
}

void TabloTypeDialog::set_currency(int currency, const std::string& name) {
  currency_boxes[static_cast<std::size_t>(currency - 1)]->set_text(name);
}

}  // namespace tablo::display
