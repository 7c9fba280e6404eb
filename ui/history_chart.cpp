/*
 * Builds the price chart. step_points turns one product's price changes into the corner points of
 * a step line, merging changes that crowd into one pixel column. make_price_chart runs it for
 * every product slot and adds one line series for each product with points. It then sets the time
 * axis format from the span and fits the price axis to the plotted prices with a small margin.
 */
#include "ui/history_chart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "ui/history_table_model.h"

namespace tablo::ui {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

qint64 to_ms(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

QList<QPointF> step_points(const std::vector<history::PricePoint>& changes, qint64 start_ms,
                           qint64 end_ms, int columns) {
  // A repeated price is no change and would only add points.
  std::vector<std::pair<qint64, double>> steps;
  steps.reserve(changes.size());
  for (const history::PricePoint& change : changes) {
    if (steps.empty() || steps.back().second != change.price)
      steps.emplace_back(to_ms(change.time), change.price);
  }
  QList<QPointF> points;
  if (steps.empty())
    return points;

  const qint64 span = end_ms - start_ms;
  // Merging needs a positive column count and span and more distinct changes than columns.
  const bool thin = columns > 0 && span > 0 && steps.size() > static_cast<std::size_t>(columns);
  const auto column_of = [&](qint64 time) {
    // Maps a time to its column: with a span of 1000 ms over 10 columns, a time 250 ms after the
    // start is column 2, and the end itself gives column 10.
    return (std::clamp(time, start_ms, end_ms) - start_ms) * columns / span;
  };
  points.reserve(thin ? 5 * (columns + 1) + 2 : static_cast<qsizetype>(2 * steps.size() + 1));
  const auto add = [&points](qint64 time, double price) {
    points.append(QPointF(static_cast<double>(time), price));
  };

  // The line starts at the first change's own time and price.
  add(steps.front().first, steps.front().second);
  std::size_t first = 1;
  while (first < steps.size()) {
    std::size_t last = first;
    if (thin) {
      const qint64 column = column_of(steps[first].first);
      // Extends last over every following change that falls in the same column as first.
      while (last + 1 < steps.size() && column_of(steps[last + 1].first) == column)
        ++last;
    }
    // The old price holds horizontally up to the change.
    add(steps[first].first, steps[first - 1].second);
    if (last > first) {
      double lowest = steps[first].second;
      double highest = lowest;
      for (std::size_t i = first; i < last; ++i) {
        lowest = std::min(lowest, steps[i].second);
        highest = std::max(highest, steps[i].second);
      }
      // The vertical stroke at the first change's time covers the prices from first up to the one
      // before last.
      add(steps[first].first, lowest);
      add(steps[first].first, highest);
      // The price before the last change then holds until it, and the point below steps to the
      // last change's own price.
      add(steps[last].first, steps[last - 1].second);
    }
    add(steps[last].first, steps[last].second);
    first = last + 1;
  }
  // The last price is drawn on to the end of the range unless its change lies at or after the end.
  if (end_ms > steps.back().first)
    add(end_ms, steps.back().second);
  return points;
}

QChart* make_price_chart(const history::PriceSteps& steps,
                         const controls::ProductNames& product_names, qint64 start_ms,
                         qint64 end_ms, int columns) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));

  auto* time_axis = new QDateTimeAxis;
  time_axis->setRange(QDateTime::fromMSecsSinceEpoch(start_ms),
                      QDateTime::fromMSecsSinceEpoch(end_ms));
  const qint64 span_ms = end_ms - start_ms;
  // Spans up to an hour show seconds, up to 31 days show day, month and time, and longer spans
  // show only the date.
  time_axis->setFormat(span_ms <= kDayMs / 24   ? "HH:mm:ss"
                       : span_ms <= 31 * kDayMs ? "dd.MM HH:mm"
                                                : "dd.MM.yyyy");
  time_axis->setTickCount(6);
  auto* price_axis = new QValueAxis;
  price_axis->setLabelFormat("%.2f");
  chart->addAxis(time_axis, Qt::AlignBottom);
  chart->addAxis(price_axis, Qt::AlignLeft);

  // Starting at the opposite extremes lets the first point set both bounds.
  double lowest = std::numeric_limits<double>::max();
  double highest = std::numeric_limits<double>::lowest();
  for (int i = 0; i < history::kSlotCount; ++i) {
    const QList<QPointF> points = step_points(steps[i], start_ms, end_ms, columns);
    if (points.isEmpty())
      continue;
    for (const QPointF& point : points) {
      lowest = std::min(lowest, point.y());
      highest = std::max(highest, point.y());
    }
    auto* series = new QLineSeries;
    series->setName(HistoryTableModel::product_title(product_names[i], i));
    series->setUseOpenGL(false);
    // All points in one go: appending them one by one redraws the series each time.
    series->replace(points);
    chart->addSeries(series);
    series->attachAxis(time_axis);
    series->attachAxis(price_axis);
  }
  if (chart->series().isEmpty()) {
    chart->setTitle("No verified prices in this period");
    price_axis->setRange(0, 1);
  } else {
    // A flat line gets a margin of 1 on each side; otherwise the margin is 5% of the range, so
    // prices from 10 to 20 give an axis from 9.5 to 20.5 before nice numbers round it.
    const double margin = highest > lowest ? (highest - lowest) * 0.05 : 1.0;
    price_axis->setRange(lowest - margin, highest + margin);
    price_axis->applyNiceNumbers();
  }
  return chart;
}

}  // namespace tablo::ui
