// The history window over ten years of a busy station: 100,000 entries, about 27 exchanges a day,
// prices changing a few times a day, some failures. Prints how long the window takes from its
// creation until it has been drawn, for the default period and for all of it, and the process's
// peak memory. Run it from a Release build: build/release/bench/history_window_bench [ENTRIES].

#include <stdlib.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineSeries>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "history/history.h"
#include "ui/fonts.h"
#include "ui/history_table_model.h"
#include "ui/history_window.h"

namespace {

using namespace std::chrono_literals;
using tablo::history::Action;
using tablo::history::Entry;
using tablo::history::Outcome;
using Clock = std::chrono::system_clock;
using Period = tablo::ui::HistoryWindow::Period;

// Only the first six price slots of an entry are filled.
constexpr int kProducts = 6;
constexpr int kBatch = 2000;

// A line of /proc/self/status in kB, such as VmHWM (the peak) or VmRSS.
long status_kb(const char* key) {
  // Returns the number after "Key:" in kB; stol skips the blanks and stops at the unit. A key that
  // never appears, or a file that cannot be opened, gives -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0)
      return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Two decimals from cents: 259 gives "2.59", 105 gives "1.05".
std::string price_text(int cents) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
  return text;
}

// Ten years up to now, in batches so that the generator itself stays small.
void make_history(const std::filesystem::path& file, int entry_count) {
  tablo::history::Store store(file);
  if (!store.ok()) {
    std::fprintf(stderr, "history_window_bench: %s\n", store.error().c_str());
    std::exit(1);
  }
  // A fixed seed makes every run build the same history, so timings compare across runs.
  std::mt19937 random(2024);
  const auto now = Clock::now();
  // With the default 100,000 entries, step is 3650 days over 100,000, about 52.6 minutes, which is
  // about 27 entries a day; up to 59 seconds are added to each time, so the last entry still lies
  // before now.
  const auto span = std::chrono::duration_cast<Clock::duration>(3650 * 24h);
  const auto step = span / entry_count;
  std::array<int, kProducts> cents = {259, 279, 245, 265, 150, 299};
  std::vector<Entry> batch;
  batch.reserve(kBatch);
  for (int i = 0; i < entry_count; ++i) {
    Entry entry;
    entry.time = now - span + i * step + std::chrono::seconds(random() % 60);
    entry.utc_offset_minutes = 240;
    entry.port = "COM3";
    // Out of 1000 rolls: 110 writes, 2 test patterns, the rest reads.
    const unsigned roll = random() % 1000;
    if (roll < 110) {  // a write: about three a day, each changing a price or two
      entry.action = Action::Write;
      for (int changes = 1 + static_cast<int>(random() % 2); changes > 0; --changes) {
        int& price = cents[random() % kProducts];
        // A price moves by -10 to +10 cents and never falls below 1.00.
        price = std::max(100, price + static_cast<int>(random() % 21) - 10);
      }
      for (int p = 0; p < kProducts; ++p)
        entry.sent[p] = price_text(cents[p]);
      // Of 100 writes, 3 fail to connect and read nothing back, 2 read back a first price one cent
      // off, and the rest read back what was sent.
      const unsigned fate = random() % 100;
      if (fate < 3) {
        entry.outcome = Outcome::ConnectionError;
      } else {
        entry.read = entry.sent;
        if (fate < 5) {
          entry.outcome = Outcome::DataError;
          entry.read[0] = price_text(cents[0] + 1);
        }
      }
    } else if (roll < 112) {
      entry.action = Action::TestPattern;
      for (int p = 0; p < kProducts; ++p)
        entry.sent[p] = "8.88";
    } else {
      entry.action = Action::Read;
      const unsigned fate = random() % 100;
      // Of 100 reads, one finds no tablo and one fails to connect, both with no prices read.
      if (fate < 2) {
        entry.outcome = fate == 0 ? Outcome::NoTablo : Outcome::ConnectionError;
      } else {
        for (int p = 0; p < kProducts; ++p)
          entry.read[p] = price_text(cents[p]);
      }
    }
    batch.push_back(std::move(entry));
    // Entries are pushed before this test, so record_all never gets an empty batch, and the last
    // partial batch goes out with the final entry.
    if (static_cast<int>(batch.size()) == kBatch || i + 1 == entry_count) {
      if (!store.record_all(batch)) {
        std::fprintf(stderr, "history_window_bench: %s\n", store.error().c_str());
        std::exit(1);
      }
      batch.clear();
    }
  }
}

// Counts the paints of the chart and the table, which are drawn last.
class PaintWatch : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    // The event always goes on to the watched object; the filter only counts.
    return QObject::eventFilter(watched, event);
  }
};

struct Drawn {
  double milliseconds = 0;
  double processor_milliseconds = 0;
  int rows = 0;
  int chart_points = 0;
};

// From creating the window until its chart and its table have been drawn on the screen.
Drawn open_and_draw(const std::filesystem::path& file, Period period) {
  // Six names for the six filled slots, one of them non-ASCII, so the drawing includes text beyond
  // ASCII.
  const tablo::controls::ProductNames names = {"ბენზინი",     "DIESEL", "EURO", "SUPER", "PREMIUM",
                                               "EURO DIESEL", "",       "",     "",      ""};
  // Timing starts before the window is built, so reading the history counts toward the draw time.
  QElapsedTimer timer;
  timer.start();
  const auto processor_start = tablo::bench::processor_time();
  tablo::ui::HistoryWindow window(file, names, period);
  PaintWatch chart_paints;
  PaintWatch table_paints;
  // Paint events go to the viewports, and the filters are in place before show(), so no first
  // paint is missed.
  window.findChild<QChartView*>()->viewport()->installEventFilter(&chart_paints);
  window.table()->viewport()->installEventFilter(&table_paints);
  window.show();
  const QDeadlineTimer deadline(10000);
  // Events are handled for up to 5 ms a call until both have painted once, for at most ten
  // seconds.
  while ((chart_paints.paints == 0 || table_paints.paints == 0) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  Drawn drawn;
  drawn.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  drawn.processor_milliseconds = (tablo::bench::processor_time() - processor_start).count();
  if (chart_paints.paints == 0 || table_paints.paints == 0)
    std::printf("  (not drawn within 10 s)\n");
  // The rows the model has fetched so far; the scroll at the end reads the rest.
  drawn.rows = window.table_model() ? window.table_model()->rowCount() : 0;
  if (QChart* chart = window.chart()) {
    for (QAbstractSeries* series : chart->series())
      drawn.chart_points += static_cast<int>(qobject_cast<QLineSeries*>(series)->count());
  }
  return drawn;
}

}  // namespace

int main(int argc, char** argv) {
  const int entry_count = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string folder_pattern =
      (std::filesystem::temp_directory_path() / "tablo-history-window-bench-XXXXXX").string();
  if (mkdtemp(folder_pattern.data()) == nullptr)
    return 1;
  const std::filesystem::path folder = folder_pattern;
  const std::filesystem::path file = folder / tablo::history::kHistoryFileName;

  const auto made = tablo::bench::measure([&] { make_history(file, entry_count); });
  std::printf("history of %d entries made in %.0f ms, %.1f MB on disk\n", entry_count,
              made.wall.count(), static_cast<double>(std::filesystem::file_size(file)) / 1e6);

  // QApplication keeps the argc reference and argv, so both must outlive the application object.
  int app_argc = 1;
  char name[] = "history_window_bench";
  char* app_argv[] = {name, nullptr};
  const auto application = tablo::bench::make_application(app_argc, app_argv);
  tablo::ui::register_fonts();
  std::printf("memory before the window: %.1f MB resident\n", status_kb("VmRSS") / 1024.0);

  // Each period is opened five times; the first time is printed apart, and the rows and points
  // shown are those of the last run.
  for (const auto& [period, label] :
       {std::pair{Period::LastMonth, "last 30 days"}, std::pair{Period::All, "all"}}) {
    std::vector<double> times;
    std::vector<double> processor_times;
    Drawn drawn;
    for (int run = 0; run < 5; ++run) {
      drawn = open_and_draw(file, period);
      times.push_back(drawn.milliseconds);
      processor_times.push_back(drawn.processor_milliseconds);
    }
    std::printf(
        "window drawn, %-12s first %6.1f ms, median of 5 %6.1f ms wall, %6.1f ms processor "
        "(%d rows read, %d chart points)\n",
        label, times.front(), tablo::bench::median(times), tablo::bench::median(processor_times),
        drawn.rows, drawn.chart_points);
  }
  // VmHWM is the peak of the whole process so far, the history generation included.
  std::printf(
      "peak memory of the process (VmHWM): %.1f MB (target 60 MB); first draw target "
      "300 ms\n",
      status_kb("VmHWM") / 1024.0);

  // The operator scrolls through all of it: every row is read and kept.
  {
    // A fresh window over all entries with no product names; only the fetching is timed, and the
    // memory read afterwards includes every row kept by the model.
    tablo::ui::HistoryWindow window(file, {}, Period::All);
    tablo::ui::HistoryTableModel& model = *window.table_model();
    const auto scrolled = tablo::bench::measure([&model] {
      while (model.canFetchMore({}))
        model.fetchMore({});
    });
    std::printf(
        "every row read, as by scrolling to the oldest: %d rows in %.0f ms, %.1f MB "
        "resident, peak %.1f MB\n",
        model.rowCount(), scrolled.wall.count(), status_kb("VmRSS") / 1024.0,
        status_kb("VmHWM") / 1024.0);
  }

  // The error_code overload reports a failed removal instead of throwing, and the result is not
  // checked.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
