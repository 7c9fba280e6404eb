#pragma once

// The chart of each product's price over time: a price holds until the next change, so each
// product is drawn as steps.

#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <vector>

#include "controls/services.h"
#include "history/history.h"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace tablo::ui {

// The points of one product's steps, x in milliseconds since the epoch: the first price, then for
// each change a point at its time with the old price and one with the new, and the last price
// held until `end_ms`. When there are more changes than pixel columns in [start_ms, end_ms),
// changes that share a column are drawn as one vertical stroke over their lowest and highest
// price; the last change of each column is kept exactly, so every step at least one column wide
// is drawn where it is.
QList<QPointF> step_points(const std::vector<history::PricePoint>& changes, qint64 start_ms,
                           qint64 end_ms, int columns);

// A chart of every product that has a price in `steps`, one series each, named as the product,
// over a time axis from `start_ms` to `end_ms`. The caller owns it.
QChart* make_price_chart(const history::PriceSteps& steps,
                         const controls::ProductNames& product_names, qint64 start_ms,
                         qint64 end_ms, int columns);

}  // namespace tablo::ui
