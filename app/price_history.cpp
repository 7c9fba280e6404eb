#include "app/price_history.h"

#include <optional>
#include <utility>

#include "app/main_window.h"
#include "app/program.h"
#include "link/value_slots.h"

namespace tablo::app {

PriceHistory::PriceHistory(std::filesystem::path file) : file_(std::move(file)) {}

PriceHistory::~PriceHistory() = default;

bool PriceHistory::record(const history::Entry& entry) {
  if (!store_ || !store_->ok())
    store_ = std::make_unique<history::Store>(file_);
  const bool kept = store_->ok() && store_->record(entry);
  // A damaged file is moved aside on opening or on writing, and a new one started.
  if (const auto& moved = store_->moved_aside(); moved && *moved != moved_told_) {
    moved_told_ = *moved;
    tell("History file damaged, moved to " + moved->filename().string());
  }
  if (kept)
    return true;
  if (!failure_told_) {
    failure_told_ = true;
    tell("History not saved: " + store_->error());
  }
  // A store that failed is opened afresh next time: the disk may have room again.
  store_.reset();
  return false;
}

void PriceHistory::tell(const std::string& text) {
  if (on_trouble)
    on_trouble(text);
}

namespace {

// How the history names an exchange's end; nothing for one that never reached for the tablo.
std::optional<history::Outcome> history_outcome(ExchangeOutcome outcome) {
  switch (outcome) {
    case ExchangeOutcome::ReadOk:
    case ExchangeOutcome::Verified:
      return history::Outcome::Verified;
    case ExchangeOutcome::NoTablo:
      return history::Outcome::NoTablo;
    case ExchangeOutcome::ConnectionError:
      return history::Outcome::ConnectionError;
    case ExchangeOutcome::DataError:
    case ExchangeOutcome::WrongReply:
      return history::Outcome::DataError;
    case ExchangeOutcome::SettingsTaken:
    case ExchangeOutcome::NotSent:
    case ExchangeOutcome::OneWayLink:
    case ExchangeOutcome::DamagedSlot:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void MainWindow::record_exchange(const ExchangeResult& result, bool test_pattern) {
  const std::optional<history::Outcome> outcome = history_outcome(result.outcome);
  if (!outcome || result.kind == ExchangeKind::SendSettings)
    return;
  history::Entry entry;
  entry.time = services_.now();
  entry.utc_offset_minutes = history::local_utc_offset_minutes(entry.time);
  entry.action = result.kind == ExchangeKind::Read ? history::Action::Read
                 : test_pattern                    ? history::Action::TestPattern
                                                   : history::Action::Write;
  entry.outcome = *outcome;
  entry.port = result.port;
  entry.digits = digit_count();
  if (result.kind == ExchangeKind::Write)
    entry.sent = sent_values_;
  if (result.values) {
    for (int slot = 1; slot <= link::kSlotCount; ++slot)
      entry.read[slot - 1] = link::format_value((*result.values)[slot], entry.digits);
  }
  program_.price_history.record(entry);
}

void MainWindow::report_history_trouble(const std::string& text) {
  // The exchange's own outcome stays in view; the trouble is added to it.
  const std::string shown = status_text();
  status_bar.set_panel_text(0, shown.empty() ? text : shown + "; " + text);
  program_.settings_dialog.log_line(text);
}

}  // namespace tablo::app
