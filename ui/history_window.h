#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "controls/services.h"
#include "history/history.h"

class QAbstractItemModel;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace tablo::ui {

class HistoryTableModel;

// The record of prices: a chart of each product's price over the chosen period and a table of
// its entries, newest first, with their export as CSV. It never waits on the operator: its
// dialogs are opened, not run, so an upload's waits go on while they are up.
class HistoryWindow : public QWidget {
 public:
  static constexpr const char* kCaption = "History";

  enum class Period {
    LastWeek,
    LastMonth,
    LastYear,
    All,
  };

  HistoryWindow(std::filesystem::path file, controls::ProductNames product_names,
                Period period = Period::LastMonth, QWidget* parent = nullptr);
  ~HistoryWindow() override;

  // Shows `file` with these names, read afresh.
  void show_history(std::filesystem::path file, controls::ProductNames product_names);

  Period period() const;
  void set_period(Period period);
  // The entries a period covers, counted back from `now`.
  static history::Range range_for(Period period, std::chrono::system_clock::time_point now);

  // Writes the shown period's entries, oldest first, as the command line's CSV, replacing `file`
  // whole; what went wrong, or nothing.
  std::optional<std::string> export_csv(const std::filesystem::path& file);

  // For tests and the benchmark; the model and the chart are missing when the history could not
  // be opened, and the problem says why.
  HistoryTableModel* table_model() const { return model_.get(); }
  QTableView* table() const { return table_; }
  QChart* chart() const;
  QString problem() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reload();
  void load_chart();
  void draw_chart();
  void set_table_model(QAbstractItemModel* model);
  void choose_export_file();
  void show_error(const QString& text);

  std::filesystem::path file_;
  controls::ProductNames product_names_;
  std::unique_ptr<history::Store> store_;
  std::unique_ptr<HistoryTableModel> model_;
  history::Range range_;
  std::chrono::system_clock::time_point loaded_at_;
  history::PriceSteps steps_;
  qint64 chart_start_ms_ = 0;
  qint64 chart_end_ms_ = 0;
  int chart_columns_ = 0;
  QTimer widening_timer_;

  QComboBox* period_choice_ = nullptr;
  QPushButton* export_button_ = nullptr;
  QLabel* problem_label_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QChartView* chart_view_ = nullptr;
  QTableView* table_ = nullptr;
};

}  // namespace tablo::ui
