// The operator typing into the first value slot: every keystroke normalises the value and saves
// the data file (flushed to disk) before the next one can be handled. Prints the median and the
// 95th percentile per keystroke beside the target.
//
// Usage: keystroke_bench [keystrokes]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr Milliseconds kTargetPerKeystroke{5.0};
constexpr char kBackspace = '\b';
// Digits, points that move the point, and corrections.
constexpr std::string_view kTypedKeys = "12.5\b7.09\b\b3.4\b68";

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  const int keystrokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

  tablo::testing::ProgramRig rig;
  rig.start_up();
  tablo::app::MainWindow& main_window = rig->main_window;
  if (rig->settings_dialog.auto_load_check.checked()) {
    std::fprintf(stderr, "auto-load is on: keystrokes would not save\n");
    return 1;
  }
  tablo::controls::Edit& edit = main_window.price_rows[0].edit;
  edit.set_caret(0);

  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(keystrokes));
  std::size_t next_key = 0;
  for (int i = 0; i < keystrokes; ++i) {
    std::string text = edit.text();
    int caret = edit.caret();
    char key = kTypedKeys[next_key++ % kTypedKeys.size()];
    // A backspace at the start changes nothing and would save nothing.
    while (key == kBackspace && caret == 0)
      key = kTypedKeys[next_key++ % kTypedKeys.size()];
    if (key == kBackspace) {
      text.erase(static_cast<std::size_t>(--caret), 1);
    } else {
      text.insert(static_cast<std::size_t>(caret++), 1, key);
    }

    const auto start = std::chrono::steady_clock::now();
    edit.operator_key(key);
    edit.operator_edit(text, caret);
    samples.push_back(Milliseconds(std::chrono::steady_clock::now() - start).count());

    // At the end of the field the operator goes back to its start.
    if (edit.caret() >= static_cast<int>(edit.text().size()))
      edit.set_caret(0);
  }

  const std::string saved = tablo::testing::read_file(rig.data_file());
  const bool file_follows_edit = saved.starts_with(edit.text() + "\r\n");

  std::printf("%d keystrokes into the first price edit, each normalising the value and saving %s\n",
              keystrokes, rig.data_file().filename().c_str());
  std::printf("  median  %7.3f ms per keystroke   (target < %.0f ms)\n", percentile(samples, 0.5),
              kTargetPerKeystroke.count());
  std::printf("  95th    %7.3f ms per keystroke   (target < %.0f ms)\n", percentile(samples, 0.95),
              kTargetPerKeystroke.count());
  std::printf("  max     %7.3f ms\n", percentile(samples, 1.0));
  std::printf("  last value \"%s\", data file %s\n", edit.text().c_str(),
              file_follows_edit ? "holds it" : "DOES NOT hold it");
  return file_follows_edit ? 0 : 1;
}
