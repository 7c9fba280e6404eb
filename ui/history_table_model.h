#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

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
  // An entry as the table shows it, made once when its page is read. Its texts (time, port, the
  // products' cells) share one string: a history scrolled through to its oldest entry holds a
  // row for every entry.
  struct Row {
    static constexpr int kTimeText = 0;
    static constexpr int kPortText = 1;
    static constexpr int kFirstCellText = 2;
    static constexpr int kTextCount = kFirstCellText + history::kSlotCount;

    std::int64_t id = 0;
    history::Action action = history::Action::Read;
    history::Outcome outcome = history::Outcome::Verified;
    std::string texts;
    std::array<std::uint32_t, kTextCount + 1> starts = {};

    std::string_view text(int index) const {
      return std::string_view(texts).substr(starts[index], starts[index + 1] - starts[index]);
    }
  };

  history::Store& store_;
  history::Range range_;
  std::array<QString, history::kSlotCount> product_titles_;
  // A deque grows without moving what it holds.
  std::deque<Row> rows_;
  bool all_read_ = false;
};

}  // namespace tablo::ui
