// The history window over real history files: the table read a page at a time, the chart's
// steps, the export, and a history that cannot be opened.

#include <gtest/gtest.h>

#include <QChart>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QLineSeries>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "history/history.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_dir.h"
#include "ui/history_chart.h"
#include "ui/history_table_model.h"
#include "ui/history_window.h"
#include "ui/qt_services.h"

namespace tablo::ui {
namespace {

using namespace std::chrono_literals;
using history::Action;
using history::Entry;
using history::Outcome;
using Clock = std::chrono::system_clock;
using Period = HistoryWindow::Period;

// One day, used to place entries by their age in days.
constexpr auto kDay = std::chrono::hours(24);

// Names for the ten product slots: a Georgian first name checks that non-Latin text reaches
// headers and series whole, and the empty ones show that unnamed slots are headed by their 1-based
// number, 4 to 10.
const controls::ProductNames kNames = {"ბენზინი", "DIESEL", "EURO", "", "", "", "", "", "", ""};

// Milliseconds since the epoch, the unit of the chart's x values and its time axis.
qint64 ms(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// An entry of whole seconds, as the history keeps them; slots given as {index, text}.
Entry entry(Action action, Outcome outcome, Clock::time_point time,
            std::initializer_list<std::pair<int, const char*>> sent,
            std::initializer_list<std::pair<int, const char*>> read = {}) {
  Entry made;
  // Flooring here makes each entry equal to what the store reads back, so times compare exactly in
  // the table, the chart and the export.
  made.time = std::chrono::floor<std::chrono::seconds>(time);
  // The offset is taken for the floored time that is stored.
  made.utc_offset_minutes = history::local_utc_offset_minutes(made.time);
  made.action = action;
  made.outcome = outcome;
  made.port = "COM3";
  // sent and read are indexed by slot; slots not listed keep the Entry default.
  for (const auto& [slot, text] : sent)
    made.sent[slot] = text;
  for (const auto& [slot, text] : read)
    made.read[slot] = text;
  return made;
}

// Each test gets a fresh program directory, so the history holds only what that test records.
class HistoryWindowTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir.path() / history::kHistoryFileName; }

  // Writes through a Store of its own that is destroyed on return, before the test opens the file
  // again; an ASSERT here ends only this helper, not the test.
  void record(const std::vector<Entry>& entries) {
    history::Store store(file());
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(store.record_all(entries)) << store.error();
  }

  // Text of one cell in the given role; a role with no value reads as an empty string.
  static std::string cell(const HistoryTableModel& model, int row, int column,
                          int role = Qt::DisplayRole) {
    return model.data(model.index(row, column), role).toString().toStdString();
  }

  tablo::testing::ProgramDir dir;
  // Taken once, so every entry's age and every period's range is measured from the same instant.
  const Clock::time_point now = Clock::now();
};

TEST_F(HistoryWindowTest, TheTableReadsPagesNewestFirstUnderTheProductsNames) {
  // Two full pages and seven more: with pages of 250, fetching gives 250, 500 and then 507 rows.
  const int total = 2 * HistoryTableModel::kPageSize + 7;
  std::vector<Entry> entries;
  // Oldest first, one minute apart, so entries.back() is the newest.
  for (int i = total; i > 0; --i)
    entries.push_back(
        entry(Action::Read, Outcome::Verified, now - i * 1min, {}, {{0, "2.50"}, {1, "1.00"}}));
  record(entries);

  history::Store store(file());
  HistoryTableModel model(store, kNames);
  // An empty range puts no bound on time; the model stays empty until fetchMore reads a page.
  model.set_range({});
  EXPECT_EQ(model.rowCount(), 0);
  std::vector<int> pages;
  while (model.canFetchMore({})) {
    model.fetchMore({});
    pages.push_back(model.rowCount());
  }
  EXPECT_EQ(pages, (std::vector<int>{250, 500, 507}));

  EXPECT_EQ(cell(model, 0, HistoryTableModel::kTimeColumn),
            history::local_time_text(entries.back()));
  EXPECT_EQ(cell(model, total - 1, HistoryTableModel::kTimeColumn),
            history::local_time_text(entries.front()));
  // Page boundaries neither repeat nor skip an entry.
  for (int row = 1; row < total; ++row) {
    ASSERT_EQ(cell(model, row, HistoryTableModel::kTimeColumn),
              history::local_time_text(entries[static_cast<std::size_t>(total - 1 - row)]))
        << "row " << row;
  }

  std::vector<std::string> headers;
  for (int column = 0; column < model.columnCount(); ++column)
    headers.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
  // Four fixed columns, then one per product slot.
  EXPECT_EQ(headers,
            (std::vector<std::string>{"Time", "Action", "Outcome", "Port", "ბენზინი", "DIESEL",
                                      "EURO", "4", "5", "6", "7", "8", "9", "10"}));
}

TEST_F(HistoryWindowTest, EachEntryShowsWhatTheBoardWasGivenOrShowedAndFailuresStandOut) {
  struct Case {
    Entry entry;
    std::string action;
    std::string outcome;
    std::vector<std::string> products;  // the first three
  };
  // A write shows what was sent, even where read holds more, as the 3.00 in slot 2 shows; a read
  // shows what was read; a data error shows sent ≠ read where they differ, as 2.59 against 2.58; a
  // connection error shows only what was sent; no tablo shows nothing.
  const std::vector<Case> cases = {
      {entry(Action::Write, Outcome::Verified, now - 6h, {{0, "2.59"}, {1, "1.20"}},
             {{0, "2.59"}, {1, "1.20"}, {2, "3.00"}}),
       "write",
       "verified",
       {"2.59", "1.20", ""}},
      {entry(Action::Write, Outcome::DataError, now - 5h, {{0, "2.59"}, {2, "3.10"}},
             {{0, "2.58"}, {2, "3.10"}}),
       "write",
       "data error",
       {"2.59 \u2260 2.58", "", "3.10"}},
      {entry(Action::Write, Outcome::ConnectionError, now - 4h, {{0, "2.61"}}),
       "write",
       "connection error",
       {"2.61", "", ""}},
      {entry(Action::Read, Outcome::Verified, now - 3h, {}, {{0, "2.61"}, {1, "1.25"}}),
       "read",
       "verified",
       {"2.61", "1.25", ""}},
      {entry(Action::TestPattern, Outcome::Verified, now - 2h,
             {{0, "8.888"}, {1, "8.888"}, {2, "8.888"}}),
       "test pattern",
       "verified",
       {"8.888", "8.888", "8.888"}},
      {entry(Action::Read, Outcome::NoTablo, now - 1h, {}), "read", "no tablo", {"", "", ""}},
  };
  std::vector<Entry> entries;
  for (const Case& c : cases)
    entries.push_back(c.entry);
  record(entries);

  history::Store store(file());
  HistoryTableModel model(store, kNames);
  model.set_range({});
  model.fetchMore({});
  // Six entries fit in the first page, so one fetch loads them all.
  ASSERT_EQ(model.rowCount(), static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The cases were recorded oldest first, so the no-tablo case, i = 5, lands on row 0.
    const int row = static_cast<int>(cases.size() - 1 - i);  // newest first
    SCOPED_TRACE(c.action + " " + c.outcome);
    EXPECT_EQ(cell(model, row, HistoryTableModel::kActionColumn), c.action);
    EXPECT_EQ(cell(model, row, HistoryTableModel::kOutcomeColumn), c.outcome);
    EXPECT_EQ(cell(model, row, HistoryTableModel::kPortColumn), "COM3");
    for (int product = 0; product < 3; ++product) {
      EXPECT_EQ(cell(model, row, HistoryTableModel::kFirstProductColumn + product),
                c.products[static_cast<std::size_t>(product)]);
    }
    // Only the first product column is checked; verified rows leave the role unset, so the view's
    // default background applies.
    const QVariant background =
        model.data(model.index(row, HistoryTableModel::kFirstProductColumn), Qt::BackgroundRole);
    if (c.outcome == "verified") {
      EXPECT_FALSE(background.isValid());
    } else {
      EXPECT_EQ(background.value<QColor>(), HistoryTableModel::kFailedBackground);
    }
  }
}

TEST_F(HistoryWindowTest, APeriodTakesOnlyTheEntriesOfItsDays) {
  std::vector<Entry> entries;
  // Ages of 400, 100, 20 and 3 days: a week takes only the 3-day entry, a month adds the 20-day
  // one, a year the 100-day one, and All the 400-day one.
  for (const auto age : {400 * kDay, 100 * kDay, 20 * kDay, 3 * kDay})
    entries.push_back(entry(Action::Read, Outcome::Verified, now - age, {}, {{0, "1.00"}}));
  record(entries);

  history::Store store(file());
  HistoryTableModel model(store, kNames);
  for (const auto& [period, expected] : {std::pair{Period::LastWeek, 1},
                                         {Period::LastMonth, 2},
                                         {Period::LastYear, 3},
                                         {Period::All, 4}}) {
    // Reusing one model checks that set_range drops the previous period's rows before the new ones
    // are fetched.
    model.set_range(HistoryWindow::range_for(period, now));
    while (model.canFetchMore({}))
      model.fetchMore({});
    EXPECT_EQ(model.rowCount(), expected) << static_cast<int>(period);
  }
}

TEST_F(HistoryWindowTest, TheChartDrawsVerifiedPricesAsStepsAndTheExportWritesThePeriod) {
  // t0, t2 and t4 mark the verified changes of the first product inside the default period of a
  // month; the 40-day entry lies outside it.
  const auto t0 = now - 10 * kDay;
  const auto t2 = now - 8 * kDay;
  const auto t4 = now - 2 * kDay;
  const std::vector<Entry> entries = {
      entry(Action::Read, Outcome::Verified, now - 40 * kDay, {}, {{0, "1.99"}}),  // too old
      entry(Action::Write, Outcome::Verified, t0, {{0, "2.50"}, {1, "1.00"}},
            {{0, "2.50"}, {1, "1.00"}}),
      entry(Action::Write, Outcome::Verified, now - 9 * kDay, {{0, "2.50"}}, {{0, "2.50"}}),
      entry(Action::Write, Outcome::Verified, t2, {{0, "2.60"}}, {{0, "2.60"}}),
      entry(Action::Write, Outcome::DataError, now - 5 * kDay, {{0, "9.99"}}, {{0, "2.60"}}),
      entry(Action::Read, Outcome::Verified, t4, {}, {{0, "2.55"}}),
  };
  record(entries);

  HistoryWindow window(file(), kNames);
  EXPECT_EQ(window.windowTitle(), "History");
  // The window opens on the last month, so the 40-day entry is neither charted nor exported until
  // set_period(All).
  EXPECT_EQ(window.period(), Period::LastMonth);
  EXPECT_TRUE(window.problem().isEmpty());
  ASSERT_NE(window.chart(), nullptr);
  const QList<QAbstractSeries*> series = window.chart()->series();
  // Only the first two slots have prices, so there are two series.
  ASSERT_EQ(series.size(), 2);
  auto* first = qobject_cast<QLineSeries*>(series[0]);
  auto* second = qobject_cast<QLineSeries*>(series[1]);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_EQ(first->name().toStdString(), "ბენზინი");
  EXPECT_EQ(second->name().toStdString(), "DIESEL");

  // A price holds until it changes; the failed write is not drawn; the last price lasts until now.
  const QList<QPointF> steps = first->points();
  std::vector<double> prices;
  for (const QPointF& point : steps)
    prices.push_back(point.y());
  // The verified values are 2.50 at t0, 2.50 again at nine days (no change, no point), 2.60 at t2
  // and 2.55 at t4, while the 9.99 data-error write is skipped. Each change adds the old price and
  // the new one at its time: 2.50@t0, 2.50@t2, 2.60@t2, 2.60@t4, 2.55@t4, 2.55@now.
  EXPECT_EQ(prices, (std::vector<double>{2.50, 2.50, 2.60, 2.60, 2.55, 2.55}));
  ASSERT_EQ(steps.size(), 6);
  const std::vector<qint64> expected_times = {ms(entries[1].time), ms(entries[3].time),
                                              ms(entries[3].time), ms(entries[5].time),
                                              ms(entries[5].time)};
  for (std::size_t i = 0; i < expected_times.size(); ++i)
    EXPECT_EQ(static_cast<qint64>(steps[static_cast<qsizetype>(i)].x()), expected_times[i]);
  EXPECT_GE(static_cast<qint64>(steps.back().x()), ms(now));
  // The second product changes once, at t0, so its series is that point and the end point, both
  // 1.00.
  ASSERT_EQ(second->points().size(), 2);
  EXPECT_EQ(second->points()[1].y(), 1.00);
  // The time axis starts a little before the first change, not at the period's start.
  const auto* time_axis = qobject_cast<QDateTimeAxis*>(window.chart()->axes(Qt::Horizontal)[0]);
  ASSERT_NE(time_axis, nullptr);
  // The axis minimum lies less than a day before t0.
  EXPECT_LT(time_axis->min().toMSecsSinceEpoch(), ms(t0));
  EXPECT_GT(time_axis->min().toMSecsSinceEpoch(), ms(t0 - kDay));

  // The period's entries, oldest first, as the command line writes them.
  const std::filesystem::path csv = dir.path() / "exported.csv";
  // nullopt means the file was written; a refusal comes back as a message.
  EXPECT_EQ(window.export_csv(csv), std::nullopt);
  std::string expected = history::csv_header();
  // Entries 1 to 5 are the period's, already oldest first; entry 0 is older than a month.
  for (std::size_t i = 1; i < entries.size(); ++i)
    expected += history::csv_row(entries[i]);
  EXPECT_EQ(tablo::testing::read_file(csv), expected);

  window.set_period(Period::All);
  // Under All, the 40-day read of 1.99 becomes the first product's first point.
  ASSERT_EQ(qobject_cast<QLineSeries*>(window.chart()->series()[0])->points().front().y(), 1.99);
  EXPECT_EQ(window.table_model()->rowCount(), static_cast<int>(entries.size()));

  // A folder that does not exist is not created; the export is refused with a message.
  const auto refused = window.export_csv(dir.path() / "missing" / "exported.csv");
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("Unable to write to"), std::string::npos) << *refused;
  // Chosen by mistake, the history itself is not replaced by its export.
  EXPECT_TRUE(window.export_csv(file()).has_value());
  // A new Store counts all six entries, so the refused export left the history as it was.
  history::Store again(file());
  EXPECT_EQ(again.count({}), static_cast<std::int64_t>(entries.size()));
}

TEST_F(HistoryWindowTest, AHistoryThatCannotBeOpenedIsExplainedInTheWindow) {
  // A directory at the history's path makes opening fail.
  std::filesystem::create_directory(file());  // a folder where the file should be
  HistoryWindow window(file(), kNames);
  EXPECT_TRUE(window.problem().startsWith("The history cannot be opened"))
      << window.problem().toStdString();
  // Without a history the window has no table and no chart, and an export is refused without
  // creating a file.
  EXPECT_EQ(window.table_model(), nullptr);
  EXPECT_EQ(window.chart(), nullptr);
  EXPECT_TRUE(window.export_csv(dir.path() / "exported.csv").has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "exported.csv"));
}

TEST(HistoryChartSteps, ManyChangesAreThinnedButEveryStepAColumnWideIsKept) {
  // Ten years of changes, mostly minutes apart, some holding for days.
  const auto start = Clock::time_point(std::chrono::hours(24 * 365 * 50));
  const auto end = start + 10 * 365 * kDay;
  std::mt19937 random(7);
  std::vector<history::PricePoint> changes;
  auto time = start;
  double price = 2.50;
  while (time < end) {
    changes.push_back({time, price, {}});
    // Prices rise by 0.01 to 0.05 and wrap from 3.0 to 2.0, so consecutive prices always differ.
    price = price >= 3.0 ? 2.0 : price + 0.01 * static_cast<double>(1 + random() % 5);
    // About one gap in 50 lasts 24 to 223 hours, against a column of about 4.56 days (3650 / 800);
    // the rest last 1 to 300 minutes and are far narrower.
    time +=
        random() % 50 == 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::hours(24 + random() % 200))
            : std::chrono::duration_cast<Clock::duration>(std::chrono::minutes(1 + random() % 300));
  }
  const int columns = 800;
  const qint64 start_ms = ms(start);
  const qint64 end_ms = ms(end);
  const QList<QPointF> points = step_points(changes, start_ms, end_ms, columns);
  // More than ten changes per column on average, so thinning must happen.
  ASSERT_GT(changes.size(), 10u * columns);
  // With 800 columns the bound is 5 × 801 + 2 = 4007 points, against more than 8000 changes.
  EXPECT_LE(points.size(), 5 * (columns + 1) + 2);

  // A step at least one column wide starts with its exact change and holds its price to the next.
  const double column_ms = static_cast<double>(end_ms - start_ms) / columns;
  int visible = 0;
  for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
    const qint64 from = ms(changes[i].time);
    const qint64 to = ms(changes[i + 1].time);
    // Steps narrower than a column may be merged, so they are not looked for.
    if (static_cast<double>(to - from) < column_ms)
      continue;
    ++visible;
    const QPointF held(static_cast<double>(from), changes[i].price);
    const QPointF ended(static_cast<double>(to), changes[i].price);
    // The point before the found one must hold the previous price at the same time, so the change
    // is drawn as a vertical step.
    const auto found = std::find(points.begin(), points.end(), held);
    ASSERT_NE(found, points.end()) << "step " << i;
    ASSERT_NE(found + 1, points.end());
    EXPECT_EQ(*(found + 1), ended) << "step " << i;
    if (i > 0) {
      EXPECT_EQ(*(found - 1), QPointF(static_cast<double>(from), changes[i - 1].price));
    }
  }
  // More than 100 wide steps make the check above meaningful.
  EXPECT_GT(visible, 100);
  // Time never runs back, and the last price lasts to the end.
  for (qsizetype i = 1; i < points.size(); ++i)
    ASSERT_LE(points[i - 1].x(), points[i].x());
  EXPECT_EQ(points.back(), QPointF(static_cast<double>(end_ms), changes.back().price));

  // Few changes are drawn whole: two points per change.
  const std::vector<history::PricePoint> few(changes.begin(), changes.begin() + 10);
  // Ten changes are far fewer than 800 columns, so none are thinned and the size is exactly 20.
  EXPECT_EQ(step_points(few, start_ms, end_ms, columns).size(), 2 * 10);
}

TEST(QtServicesHistory, OneWindowBesideTheOthersRaisedWhenAskedAgain) {
  tablo::testing::ProgramDir dir;
  const auto file = dir.path() / history::kHistoryFileName;
  auto services = std::make_unique<QtServices>("Test");
  // The window opens without being modal; asking again returns the same window instead of opening
  // a second one.
  services->show_history(file, kNames);
  HistoryWindow* window = services->history_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  services->show_history(file, kNames);
  EXPECT_EQ(services->history_window(), window);

  window->close();
  // Delivering the deferred deletions lets the closed window be destroyed; history_window() then
  // reports none, so the next show_history makes a new window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(services->history_window(), nullptr);
  services->show_history(file, kNames);
  EXPECT_NE(services->history_window(), nullptr);
  services.reset();  // takes an open window with it
}

}  // namespace
}  // namespace tablo::ui
