/*
 * Presents the history store as a table loaded page by page. set_range empties the rows, and Qt's
 * views then call canFetchMore and fetchMore. Each fetchMore asks the store for one page of
 * entries newest first, passing the id of the last row held. Each row keeps its id, action and
 * outcome, plus all its cell texts packed into one string with start offsets, which data() reads
 * back by column. Rows whose outcome is not Verified get the failed background, and product
 * columns align right.
 */
#include "ui/history_table_model.h"

#include <utility>
#include <vector>

#include "ui/conversions.h"

namespace tablo::ui {

using detail::from_utf8;

HistoryTableModel::HistoryTableModel(history::Store& store,
                                     const controls::ProductNames& product_names, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {
  // The titles are fixed at construction; an empty name falls back to the slot's number counted
  // from 1.
  for (int i = 0; i < history::kSlotCount; ++i)
    product_titles_[i] = product_title(product_names[i], i);
}

void HistoryTableModel::set_range(const history::Range& range) {
  // Resetting drops every row and reopens fetching for the new range.
  beginResetModel();
  range_ = range;
  rows_ = {};
  all_read_ = false;
  endResetModel();
}

std::string HistoryTableModel::slot_text(const history::Entry& entry, int slot_index) {
  const auto& sent = entry.sent[slot_index];
  const auto& read = entry.read[slot_index];
  // A read shows only what was read; any other action shows what was sent.
  if (entry.action == history::Action::Read)
    return read.value_or("");
  if (!sent)
    return "";
  // A read-back that differs from what was sent shows both, as "5.00 ≠ 4.90".
  if (read && *read != *sent)
    return *sent + " \u2260 " + *read;
  return *sent;
}

QString HistoryTableModel::product_title(const std::string& name, int slot_index) {
  return name.empty() ? QString::number(slot_index + 1) : from_utf8(name);
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kFirstProductColumn + history::kSlotCount;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
    return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case kTimeColumn:
          return from_utf8(row.text(Row::kTimeText));
        case kActionColumn:
          return from_utf8(history::action_text(row.action));
        case kOutcomeColumn:
          return from_utf8(history::outcome_text(row.outcome));
        case kPortColumn:
          return from_utf8(row.text(Row::kPortText));
        default:
          // Product columns map to the cell texts that follow the time and port texts, in slot
          // order.
          return from_utf8(row.text(Row::kFirstCellText + column - kFirstProductColumn));
      }
    case Qt::BackgroundRole:
      if (row.outcome != history::Outcome::Verified)
        return kFailedBackground;
      return {};
    case Qt::TextAlignmentRole:
      if (column >= kFirstProductColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case kTimeColumn:
      return QStringLiteral("Time");
    case kActionColumn:
      return QStringLiteral("Action");
    case kOutcomeColumn:
      return QStringLiteral("Outcome");
    case kPortColumn:
      return QStringLiteral("Port");
    default:
      // Product headers come from the titles fixed at construction; sections outside the columns
      // get no header.
      if (section >= kFirstProductColumn && section < columnCount())
        return product_titles_[static_cast<std::size_t>(section - kFirstProductColumn)];
      return {};
  }
}

bool HistoryTableModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !all_read_;
}

void HistoryTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || all_read_)
    return;
  // The first page passes 0; each later page passes the id of the last row held.
  const std::int64_t after_id = rows_.empty() ? 0 : rows_.back().id;
  std::vector<history::Entry> page = store_.newest_first(range_, after_id, kPageSize);
  // A short page is the last one; so is a failed read, which must not be retried on every scroll.
  if (static_cast<int>(page.size()) < kPageSize)
    all_read_ = true;
  if (page.empty())
    return;
  const int first = static_cast<int>(rows_.size());
  // New rows are appended after those already held.
  beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
  for (const history::Entry& entry : page) {
    // All the cell strings of a row are joined in texts, and each add_text records the end offset
    // of its part in the next slot of starts, so text k runs from starts[k] to starts[k+1]; the
    // order is time, port, then each slot.
    Row row{entry.id, entry.action, entry.outcome, {}, {}};
    std::size_t texts = 0;
    const auto add_text = [&row, &texts](std::string_view part) {
      row.texts += part;
      row.starts[++texts] = static_cast<std::uint32_t>(row.texts.size());
    };
    add_text(history::local_time_text(entry));
    add_text(entry.port);
    for (int i = 0; i < history::kSlotCount; ++i)
      add_text(slot_text(entry, i));
    rows_.push_back(std::move(row));
  }
  endInsertRows();
}

}  // namespace tablo::ui
