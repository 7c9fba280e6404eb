// The price of each product over time, for the chart.

#include <charconv>

#include "history/history.h"

namespace tablo::history {
namespace {

// The board's texts are digits with at most one point ("2.59", "120", "5."); anything else (a
// damaged file, a text typed elsewhere) is no price. from_chars, unlike strtod, ignores the
// locale, whose decimal separator may be a comma.
std::optional<double> price_of(std::string_view text) {
  int digits = 0;
  int points = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++points;
    else
      return std::nullopt;
  }
  if (digits == 0 || points > 1)
    return std::nullopt;
  double price = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), price);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return price;
}

}  // namespace

PriceSteps price_steps(Store& store, const Range& range) {
  PriceSteps steps;
  store.oldest_first(range, [&](const Entry& entry) {
    // Only what the board was seen to hold: a verified write's prices, or a verified read's. A
    // test pattern ("8.8888") is left out: the board showed it, but it was never a price.
    if (entry.outcome != Outcome::Verified || entry.action == Action::TestPattern)
      return true;
    const SlotValues& values = entry.action == Action::Write ? entry.sent : entry.read;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!values[slot])
        continue;
      const std::string& text = *values[slot];
      std::vector<PricePoint>& points = steps[slot];
      if (!points.empty() && points.back().text == text)
        continue;
      if (const std::optional<double> price = price_of(text))
        points.push_back({entry.time, *price, text});
    }
    return true;
  });
  return steps;
}

}  // namespace tablo::history
