#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/services.h"
#include "history/history.h"

namespace tablo::ui {

// The history's entries for a table, newest first: time, action, outcome, port, then one column
// per product. A history holds years of entries, so rows are read a page at a time as the view
// scrolls to them (canFetchMore/fetchMore), never all up front.
class HistoryTableModel : public QAbstractTableModel {
 public:
  static constexpr int kPageSize = 250;
  static constexpr int kTimeColumn = 0;
  static constexpr int kActionColumn = 1;
  static constexpr int kOutcomeColumn = 2;
  static constexpr int kPortColumn = 3;
  static constexpr int kFirstProductColumn = 4;
  // The background of an entry that did not end verified; the pale red of a damaged value slot.
  static inline const QColor kFailedBackground{0xFF, 0xC0, 0xC0};

  HistoryTableModel(history::Store& store, const controls::ProductNames& product_names,
                    QObject* parent = nullptr);

  // Starts again from the newest entry of `range`.
  void set_range(const history::Range& range);

  // What a product's cell shows: the value sent by a write or test pattern, the value read by a
  // read, and both where a write's read-back differs ("2.59 ≠ 2.58"); empty for an unchecked slot.
  static std::string slot_text(const history::Entry& entry, int slot_index);
  // A product's name for headers and the chart's legend; its slot number when it has none.
  static QString product_title(const std::string& name, int slot_index);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  // An entry as the table shows it; the texts are made once, when its page is read.
  struct Row {
    std::int64_t id = 0;
    std::string time;
    history::Action action = history::Action::Read;
    history::Outcome outcome = history::Outcome::Verified;
    std::string port;
    std::array<std::string, history::kSlotCount> cells;
  };

  history::Store& store_;
  history::Range range_;
  std::array<QString, history::kSlotCount> product_titles_;
  std::vector<Row> rows_;
  bool all_read_ = false;
};

}  // namespace tablo::ui
