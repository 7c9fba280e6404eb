#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "history/history.h"

namespace tablo::app {

// The program's side of the history: opened at the first entry, and a failure never stops an
// exchange. The operator hears of a failure once a run, through `on_trouble`; a later entry tries
// the file again.
class PriceHistory {
 public:
  explicit PriceHistory(std::filesystem::path file);
  ~PriceHistory();
  PriceHistory(const PriceHistory&) = delete;
  PriceHistory& operator=(const PriceHistory&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // False when the entry was not kept.
  bool record(const history::Entry& entry);

  // Told, in one line, of the first failure of the run and of a damaged file moved aside.
  std::function<void(const std::string&)> on_trouble;

 private:
  void tell(const std::string& text);

  std::filesystem::path file_;
  std::unique_ptr<history::Store> store_;
  bool failure_told_ = false;
  std::filesystem::path moved_told_;
};

}  // namespace tablo::app
