#include "ui/history_window.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/atomic_file.h"
#include "ui/conversions.h"
#include "ui/history_chart.h"
#include "ui/history_table_model.h"

namespace tablo::ui {

namespace {

using detail::from_utf8;
constexpr auto kDay = std::chrono::hours(24);
constexpr int kFittedRows = 50;
constexpr qint64 kDayMs = std::chrono::milliseconds(kDay).count();
// A history only seconds old still spans the chart.
constexpr qint64 kShortestSpanMs = 10'000;
// The chart's points are thinned to no fewer pixel columns than this.
constexpr int kFewestColumns = 400;
constexpr std::chrono::milliseconds kWideningDelay{150};

qint64 to_ms(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// Rows of csv_header and csv_row end with a line end; added where one did not.
void append_line(std::string& text, std::string_view line) {
  text += line;
  if (text.empty() || text.back() != '\n')
    text += '\n';
}

}  // namespace

HistoryWindow::HistoryWindow(std::filesystem::path file, controls::ProductNames product_names,
                             Period period, QWidget* parent)
    : QWidget(parent) {
  setWindowTitle(kCaption);

  period_choice_ = new QComboBox;
  period_choice_->addItems({"Last 7 days", "Last 30 days", "Last year", "All"});
  period_choice_->setCurrentIndex(static_cast<int>(period));
  export_button_ = new QPushButton("Export CSV\u2026");
  auto* period_label = new QLabel("Period:");
  period_label->setBuddy(period_choice_);

  auto* top_row = new QHBoxLayout;
  top_row->addWidget(period_label);
  top_row->addWidget(period_choice_);
  top_row->addStretch(1);
  top_row->addWidget(export_button_);

  problem_label_ = new QLabel;
  problem_label_->setWordWrap(true);
  problem_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  problem_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problem_label_->hide();

  chart_view_ = new QChartView;
  chart_view_->setRenderHint(QPainter::Antialiasing, false);
  chart_view_->setMinimumHeight(200);
  table_ = new QTableView;
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  // Rows of one height: the view need not measure rows it has not drawn.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // Columns fit what the first screenful shows; measuring every row read would cost more.
  table_->horizontalHeader()->setResizeContentsPrecision(kFittedRows);

  splitter_ = new QSplitter(Qt::Vertical);
  splitter_->addWidget(chart_view_);
  splitter_->addWidget(table_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top_row);
  layout->addWidget(problem_label_);
  layout->addWidget(splitter_, 1);
  resize(980, 680);

  QObject::connect(period_choice_, &QComboBox::currentIndexChanged, this, [this] { reload(); });
  QObject::connect(export_button_, &QPushButton::clicked, this, [this] { choose_export_file(); });
  widening_timer_.setSingleShot(true);
  widening_timer_.setInterval(kWideningDelay);
  QObject::connect(&widening_timer_, &QTimer::timeout, this, [this] {
    if (model_ && chart_view_->width() > chart_columns_)
      draw_chart();
  });
  layout->activate();

  show_history(std::move(file), std::move(product_names));
}

HistoryWindow::~HistoryWindow() {
  // The view must let go of the model before the model goes.
  set_table_model(nullptr);
}

void HistoryWindow::set_table_model(QAbstractItemModel* model) {
  // The view makes a selection model for every model and leaves the old one to its caller.
  QItemSelectionModel* old_selection = table_->selectionModel();
  table_->setModel(model);
  delete old_selection;
}

void HistoryWindow::show_history(std::filesystem::path file, controls::ProductNames product_names) {
  file_ = std::move(file);
  product_names_ = std::move(product_names);

  set_table_model(nullptr);
  model_.reset();
  store_.reset();
  store_ = std::make_unique<history::Store>(file_);

  const bool ok = store_->ok();
  splitter_->setVisible(ok);
  period_choice_->setEnabled(ok);
  export_button_->setEnabled(ok);
  if (!ok) {
    problem_label_->setText("The history cannot be opened: " + from_utf8(store_->error()));
    problem_label_->show();
    return;
  }
  if (const auto& moved = store_->moved_aside()) {
    problem_label_->setText("The history was damaged; it was moved to " +
                            QFile::decodeName(moved->c_str()) + " and a new one was started.");
    problem_label_->show();
  } else {
    problem_label_->hide();
  }
  model_ = std::make_unique<HistoryTableModel>(*store_, product_names_);
  set_table_model(model_.get());
  reload();
}

HistoryWindow::Period HistoryWindow::period() const {
  return static_cast<Period>(period_choice_->currentIndex());
}

void HistoryWindow::set_period(Period period) {
  period_choice_->setCurrentIndex(static_cast<int>(period));
}

history::Range HistoryWindow::range_for(Period period, std::chrono::system_clock::time_point now) {
  switch (period) {
    case Period::LastWeek:
      return {now - 7 * kDay};
    case Period::LastMonth:
      return {now - 30 * kDay};
    case Period::LastYear:
      return {now - 365 * kDay};
    case Period::All:
      break;
  }
  return {};
}

void HistoryWindow::reload() {
  if (!model_)
    return;
  loaded_at_ = std::chrono::system_clock::now();
  range_ = range_for(period(), loaded_at_);
  model_->set_range(range_);
  // The first page now, so that the columns can be fitted to it; the view asks for the rest.
  model_->fetchMore({});
  table_->resizeColumnsToContents();
  load_chart();
}

void HistoryWindow::load_chart() {
  steps_ = history::price_steps(*store_, range_);
  chart_end_ms_ = to_ms(loaded_at_);
  // The time axis fits the prices drawn, from their first change (with a little room before it)
  // to now: the prices of the last minutes must not shrink to a dot at the edge of a month.
  // Without any, it shows the period, or a day.
  std::optional<qint64> first_change;
  for (const auto& product : steps_) {
    if (!product.empty())
      first_change = std::min(first_change.value_or(chart_end_ms_), to_ms(product.front().time));
  }
  if (first_change) {
    const qint64 span = std::max(chart_end_ms_ - *first_change, kShortestSpanMs);
    chart_start_ms_ = chart_end_ms_ - span - span / 20;
  } else {
    chart_start_ms_ = range_.since ? to_ms(*range_.since) : chart_end_ms_ - kDayMs;
  }
  draw_chart();
}

void HistoryWindow::draw_chart() {
  // Points are thinned to the view's width: a wider view gets them again at its own.
  chart_columns_ = std::max(chart_view_->width(), kFewestColumns);
  QChart* chart =
      make_price_chart(steps_, product_names_, chart_start_ms_, chart_end_ms_, chart_columns_);
  QChart* old_chart = chart_view_->chart();
  chart_view_->setChart(chart);
  delete old_chart;
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // After the layout has given the chart its new width; one redraw for a whole drag.
  widening_timer_.start();
}

QChart* HistoryWindow::chart() const {
  return model_ ? chart_view_->chart() : nullptr;
}

QString HistoryWindow::problem() const {
  return problem_label_->isHidden() ? QString() : problem_label_->text();
}

std::optional<std::string> HistoryWindow::export_csv(const std::filesystem::path& file) {
  if (!store_ || !store_->ok())
    return "The history cannot be opened: " + (store_ ? store_->error() : std::string());
  // Replacing the history itself, or its log, with its own export would lose it.
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path part = file_;
    part += suffix;
    if (std::filesystem::equivalent(file, part, ignored))
      return "The export cannot replace the history itself: " + file.string();
  }
  std::string text;
  append_line(text, history::csv_header());
  const bool read = store_->oldest_first(range_, [&text](const history::Entry& entry) {
    append_line(text, history::csv_row(entry));
    return true;
  });
  if (!read)
    return "The history cannot be read: " + store_->error();
  try {
    base::replace_file_atomically(file, text);
  } catch (const base::FileError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

void HistoryWindow::choose_export_file() {
  // Opened, not run: a dialog's own event loop would hold an upload that waits in ours.
  auto* dialog = new QFileDialog(
      this, "Export CSV", QFile::decodeName((file_.parent_path() / "Tablo_history.csv").c_str()),
      "CSV files (*.csv);;All files (*)");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix("csv");
  QObject::connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& name) {
    if (const auto error = export_csv(std::filesystem::path(QFile::encodeName(name).toStdString())))
      show_error(from_utf8(*error));
  });
  dialog->open();
}

void HistoryWindow::show_error(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, kCaption, text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace tablo::ui
