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
  // Only what the board was seen to hold: a verified write's prices, or a verified read's. A test
  // pattern ("8.8888") is left out: the board showed it, but it was never a price.
  store.seen_prices(
      range, [&steps](std::chrono::system_clock::time_point time, const Store::SeenPrices& prices) {
        for (std::size_t slot = 0; slot < prices.size(); ++slot) {
          const std::string_view text = prices[slot];
          std::vector<PricePoint>& points = steps[slot];
          if (text.empty() || (!points.empty() && points.back().text == text))
            continue;
          if (const std::optional<double> price = price_of(text))
            points.push_back({time, *price, std::string(text)});
        }
      });
  return steps;
}

}  // namespace tablo::history
