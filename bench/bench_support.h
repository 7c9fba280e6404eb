#pragma once

// What the link benchmarks share: the processor time of this process, the wire time of bytes at
// the tablo's rate, medians, and the Qt application that the real services need.

#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace tablo::bench {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kBaud = 9600;
constexpr int kBitsPerByte = 10;  // start, 8 data, stop

// User and system time of the whole process, all threads (Qt's included).
inline Milliseconds processor_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// How often the process has gone to sleep of its own accord: each sleep is a wake-up later, and
// on a virtual machine a wake-up costs more than the little work most of them bring.
inline long sleeps() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

inline Milliseconds wire_time(std::size_t bytes) {
  return Milliseconds(1000.0 * static_cast<double>(bytes * kBitsPerByte) / kBaud);
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Wall and processor time of one piece of work.
struct Sample {
  Milliseconds wall;
  Milliseconds processor;

  double processor_share() const { return 100.0 * processor.count() / wall.count(); }
};

template <typename Work>
Sample measure(Work&& work) {
  const auto wall_start = std::chrono::steady_clock::now();
  const auto processor_start = processor_time();
  work();
  return {std::chrono::steady_clock::now() - wall_start, processor_time() - processor_start};
}

// The application the real Qt services run in; the offscreen platform unless one was chosen.
inline std::unique_ptr<QApplication> make_application(int& argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace tablo::bench
