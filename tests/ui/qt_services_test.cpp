/*
 * Tests of QtServices, the Qt side of the program's services: timers, modal windows, the error box
 * and the desktop viewer. Timers tick only when events are pumped through services.process_events,
 * which pump_until and pump_for do in a loop with a 1 ms sleep. show_modal does not return until
 * the model hides the window, so the modal tests queue a QTimer::singleShot(0) beforehand, and
 * that callback runs inside the modal loop and ends it. The viewer test puts a recorder in place
 * of the desktop's file handler to capture the URL that open_in_viewer produces.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

namespace tablo::ui {
namespace {

using namespace std::chrono_literals;

// The boxes a test's services showed, as title and text.
using Boxes = std::vector<std::pair<std::string, std::string>>;

// The boxes are captured by reference, so the vector must outlive every call the services make to
// the error box.
void record_boxes(QtServices& services, Boxes& boxes) {
  services.set_error_box([&boxes](const QString& title, const QString& text) {
    boxes.emplace_back(title.toStdString(), text.toStdString());
  });
}

// Pumps through the services until the condition holds; the deadline only stops a hang.
template <typename Condition>
bool pump_until(QtServices& services, Condition condition) {
  // Ten seconds only guards against a hang; a passing condition returns well before that.
  const QDeadlineTimer deadline(10000);
  while (!condition()) {
    if (deadline.hasExpired())
      return false;
    services.process_events();
    // The short sleep lets timers come due between pumps instead of spinning the processor.
    QTest::qSleep(1);
  }
  return true;
}

// Pumps for a while, for what must not happen.
void pump_for(QtServices& services, int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    services.process_events();
    QTest::qSleep(1);
  }
}

TEST(QtServicesTimers, TickThroughTheMessagePumpOnlyWhileEnabled) {
  QtServices services("Test");
  int ticks = 0;
  // The true argument lets the timer tick with no set_enabled call, as the first pump_until shows.
  controls::Timer timer(services, 5ms, true);
  timer.on_tick = [&ticks] { ++ticks; };

  ASSERT_TRUE(pump_until(services, [&] { return ticks >= 3; }));

  timer.set_enabled(false);
  const int stopped_at = ticks;
  // Sixty milliseconds is twelve 5 ms intervals, so a timer still running would have ticked
  // several times.
  pump_for(services, 60);
  EXPECT_EQ(ticks, stopped_at);

  timer.set_enabled(true);
  EXPECT_TRUE(pump_until(services, [&] { return ticks > stopped_at; }));
}

TEST(QtServicesTimers, AnIntervalChangeKeepsAnEnabledTimerRunning) {
  QtServices services("Test");
  int ticks = 0;
  // An hour-long interval would never tick during the test, so any tick here comes from the new 5
  // ms interval and shows the timer was not stopped by the change.
  controls::Timer timer(services, 1h, true);
  timer.on_tick = [&ticks] { ++ticks; };
  timer.set_interval(5ms);
  EXPECT_TRUE(pump_until(services, [&] { return ticks >= 2; }));
}

TEST(QtServicesTimers, ATimerMayDestroyItselfInItsOwnTick) {
  QtServices services("Test");
  auto doomed = std::make_unique<controls::Timer>(services, 5ms, true);
  // Resetting the unique_ptr destroys the timer from inside its own tick handler.
  doomed->on_tick = [&doomed] { doomed.reset(); };
  int other_ticks = 0;
  controls::Timer other(services, 5ms, true);
  other.on_tick = [&other_ticks] { ++other_ticks; };

  ASSERT_TRUE(pump_until(services, [&] { return doomed == nullptr; }));
  // Later ticks free the retired QTimer; the sanitizer watches both steps.
  EXPECT_TRUE(pump_until(services, [&] { return other_ticks >= 3; }));
}

TEST(QtServicesTimers, AFailingTickShowsTheErrorBoxWithTheApplicationTitle) {
  QtServices services("Zozuvoru_Vivid");
  Boxes boxes;
  record_boxes(services, boxes);
  controls::Timer timer(services, 5ms, true);
  timer.on_tick = [&timer] {
    // Disabling first stops later ticks from adding more boxes, so the comparison below sees
    // exactly one.
    timer.set_enabled(false);
    throw std::runtime_error("Cannot open file \"C:\\prices.txt\"");
  };

  ASSERT_TRUE(pump_until(services, [&] { return !boxes.empty(); }));
  // The box title is the name given to the QtServices constructor.
  EXPECT_EQ(boxes, (Boxes{{"Zozuvoru_Vivid", "Cannot open file \"C:\\prices.txt\""}}));
}

// ---- Modal windows ----

class Dialog : public controls::Window {
 public:
  Dialog() {
    set_caption("Dialog");
    set_geometry({10, 10, 200, 100});
    ok.set_geometry({60, 60, 75, 25});
  }
  controls::Button ok{this};
  int shows = 0;
  int hides = 0;
  int closes = 0;

  void count_handlers() {
    on_show = [this] { ++shows; };
    on_hide = [this] { ++hides; };
    on_close = [this] { ++closes; };
  }
};

TEST(QtServicesShowModal, RunsUntilTheModelHidesAndBlocksOtherWindows) {
  QtServices services("Test");
  Dialog dialog;
  dialog.count_handlers();
  WindowBinding binding(dialog, services);
  QWidget* widget = binding.widget_for(dialog);

  QWidget* modal_while_shown = nullptr;
  bool visible_while_shown = false;
  // The callback runs inside the loop that show_modal starts. It records the modal state while the
  // dialog is shown, and its hide() is what ends show_modal.
  QTimer::singleShot(0, [&] {
    modal_while_shown = QApplication::activeModalWidget();
    visible_while_shown = widget->isVisible();
    dialog.hide();
  });
  services.show_modal(dialog);

  EXPECT_EQ(modal_while_shown, widget);
  EXPECT_TRUE(visible_while_shown);
  EXPECT_FALSE(widget->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(dialog.shows, 1);
  EXPECT_EQ(dialog.hides, 1);
  // Hiding is not closing, so on_close does not run.
  EXPECT_EQ(dialog.closes, 0);
}

TEST(QtServicesShowModal, TheCloseBoxClosesThroughTheModel) {
  QtServices services("Test");
  Dialog dialog;
  dialog.count_handlers();
  // No binding of its own: the services bind the window while it shows.
  QTimer::singleShot(0, [&] {
    // Hiding directly keeps a failure from hanging the run.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Closing the widget goes through the model's close handling, which counts one close and one
      // hide.
      modal->close();
    } else {
      dialog.hide();
    }
  });
  services.show_modal(dialog);

  EXPECT_EQ(dialog.closes, 1);
  EXPECT_EQ(dialog.hides, 1);
  EXPECT_FALSE(dialog.visible());
  // The binding the services made for the modal window exists only while the window shows.
  EXPECT_EQ(services.binding_for(dialog), nullptr);
}

TEST(QtServicesShowModal, AButtonInTheDialogEndsItThroughItsHandler) {
  QtServices services("Test");
  Dialog dialog;
  dialog.ok.on_click = [&dialog] { dialog.hide(); };
  QTimer::singleShot(0, [&] {
    if (WindowBinding* binding = services.binding_for(dialog)) {
      // With no binding the click is skipped and the expectation below fails; the hide after it
      // still ends the modal loop.
      QTest::mouseClick(binding->widget_for(dialog.ok), Qt::LeftButton);
    }
    EXPECT_FALSE(dialog.visible()) << "the click did not reach the model";
    dialog.hide();
  });
  services.show_modal(dialog);
}

}  // namespace
}  // namespace tablo::ui

namespace tablo::ui {
namespace {

// Receives the URLs the desktop would open, in place of the desktop.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // URLs received through the open slot.
  QList<QUrl> urls;

 public slots:
  // The slot is named by string in setUrlHandler, which needs Q_OBJECT and the moc include at the
  // end of the file.
  void open(const QUrl& url) { urls.append(url); }
};

TEST(QtServicesViewer, HandsTheDesktopAFileUrlSoThatSpacesNeedNoQuoting) {
  QtServices services("Test");
  UrlRecorder recorder;
  // Every file URL opened through QDesktopServices now goes to the recorder's open slot.
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  // The space, the semicolon and $( ) would all need quoting on a command line. The round trip
  // through toLocalFile shows the path arrives unchanged.
  const std::filesystem::path file = "/tmp/my tablo/Tablo data; $(x).tbl";
  services.open_in_viewer(file);
  // The handler is removed before any ASSERT, so an early return cannot leave it pointing at the
  // destroyed recorder.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0].toLocalFile().toStdString(), file.string());
}

}  // namespace
}  // namespace tablo::ui

#include "qt_services_test.moc"
