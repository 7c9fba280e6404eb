/*
 * Tests WindowBinding, which makes a Qt widget for each model control of a controls::Window and
 * keeps the two in step. Model changes reach the widgets; controls that only display follow within
 * a refresh period, and flush() ends that period at once. Operator input reaches the model and its
 * handlers, and a handler that throws shows the services' error box. The Binding fixture shows a
 * Form with one of each control. Later tests compare screen grabs with a fresh render and count
 * style drawing, to check that held paints and reused copies look the same as drawing afresh.
 */
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolTip>
#include <cctype>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "controls/controls.h"
#include "ui/qt_services.h"
#include "ui/window_binding.h"

namespace tablo::ui {
namespace {

using controls::Alignment;

std::string text_of(const QString& text) {
  return text.toStdString();
}

// One of each control, some inside a panel.
class Form : public controls::Window {
 public:
  // Child geometries are relative to their parent: the label's {8, 20} is inside the panel, as the
  // group box test below confirms.
  Form() {
    set_caption("Prices");
    set_geometry({30, 40, 360, 420});
    panel.set_geometry({8, 8, 200, 60});
    label.set_geometry({8, 20, 120, 16});
    button.set_geometry({220, 8, 75, 25});
    edit.set_geometry({220, 40, 120, 21});
    check.set_geometry({8, 80, 120, 17});
    check.set_caption("Auto");
    radio.set_geometry({8, 100, 200, 80});
    spin.set_geometry({220, 70, 60, 21});
    combo.set_geometry({220, 100, 120, 21});
    time.set_geometry({220, 130, 100, 21});
    memo.set_geometry({8, 190, 340, 120});
    progress.set_geometry({8, 320, 340, 16});
    status.set_geometry({0, 400, 360, 20});
  }

  // The panel is declared before the label so that it is constructed first, since the label takes
  // &panel as its parent.
  controls::Panel panel{this};
  controls::Label label{&panel};
  controls::Button button{this};
  controls::Edit edit{this};
  controls::CheckBox check{this};
  controls::RadioGroup radio{this};
  // The spin edit allows 1 to 10 and starts at 5; the spin test relies on that 10 when it clamps.
  controls::SpinEdit spin{this, 1, 10, 5};
  controls::ComboBox combo{this};
  controls::TimePicker time{this};
  controls::Memo memo{this};
  controls::ProgressBar progress{this};
  controls::StatusBar status{this};
};

class Binding : public ::testing::Test {
 protected:
  Binding() {
    services.set_error_box([this](const QString& title, const QString& text) {
      boxes.emplace_back(text_of(title), text_of(text));
    });
    // The binding is made after the form is fully built and before it is shown.
    binding.emplace(form, services);
    form.show();
  }

  template <typename Widget>
  Widget& widget(const controls::Control& control) {
    // The exact Qt type is checked, so asking for the wrong kind throws with a message instead of
    // dereferencing null.
    auto* found = qobject_cast<Widget*>(binding->widget_for(control));
    if (found == nullptr)
      throw std::logic_error("the control has no widget of that kind");
    return *found;
  }

  // Handler calls in order, to compare with what the rules prescribe.
  std::vector<std::string> events;

  void record_edit_handlers() {
    form.edit.on_key_press = [this](char key) {
      std::string name(1, key);
      // Keys that are not printable are named by their code, so Backspace is logged as #8.
      if (!std::isprint(static_cast<unsigned char>(key))) {
        name = '#';
        name += std::to_string(static_cast<int>(key));
      }
      events.push_back("key " + name + " on '" + form.edit.text() + "'");
    };
    form.edit.on_change = [this] {
      events.push_back("change '" + form.edit.text() + "' @" + std::to_string(form.edit.caret()));
    };
    form.edit.on_click = [this] {
      events.push_back("click @" + std::to_string(form.edit.caret()));
    };
  }

  // The members are destroyed in reverse order: the binding first, then the form, then the
  // services.
  QtServices services{"Test title"};
  std::vector<std::pair<std::string, std::string>> boxes;
  Form form;
  // The binding is held in an optional so that the fixture can build it after the form, and a test
  // can destroy it early.
  std::optional<WindowBinding> binding;
};

// ---- The window ----

TEST_F(Binding, WindowShowsCaptionPlacementAndMenuAboveTheClientArea) {
  // The quotes and the Georgian text check that the caption reaches the title unchanged.
  form.set_caption("\"KESTA\" LTD. ჩაწერა");
  auto& window = widget<QMainWindow>(form);
  QCoreApplication::processEvents();
  EXPECT_EQ(text_of(window.windowTitle()), "\"KESTA\" LTD. ჩაწერა");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.pos(), QPoint(30, 40));
  EXPECT_EQ(window.centralWidget()->size(), QSize(form.client_width(), form.client_height()));
  // Equal minimum and maximum sizes give a fixed-size window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());

  int exits = 0;
  // Each menu item is caption, two flags, handler and children. The second field set to false on
  // "Hidden" is what makes that action invisible.
  form.set_menu(
      {{"&File",
        true,
        true,
        nullptr,
        {{"E&xit", true, true, [&exits] { ++exits; }, {}}, {"Hidden", false, true, nullptr, {}}}}});
  QCoreApplication::processEvents();
  ASSERT_EQ(window.menuBar()->actions().size(), 1);
  QMenu* file = window.menuBar()->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 2);
  EXPECT_EQ(text_of(file->actions()[0]->text()), "E&xit");
  EXPECT_FALSE(file->actions()[1]->isVisible());
  EXPECT_EQ(window.centralWidget()->size(), QSize(form.client_width(), form.client_height()));
  // The menu bar sits above the client area, so the outer height grows by the bar's height while
  // the central widget keeps the client size.
  EXPECT_EQ(window.height(), form.client_height() + window.menuBar()->height());

  file->actions()[0]->trigger();
  EXPECT_EQ(exits, 1);

  form.set_geometry({50, 60, 300, 200});
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), QPoint(50, 60));
  // For the 300 by 200 outer size this is 292 by 149.
  EXPECT_EQ(window.centralWidget()->size(),
            QSize(300 - 8, 200 - 8 - 23 - 20));  // outer size less frame, caption, menu

  form.hide();
  EXPECT_FALSE(window.isVisible());
  form.show();
  EXPECT_TRUE(window.isVisible());
}

TEST_F(Binding, ACentredWindowOpensInTheMiddleOfTheScreen) {
  form.hide();
  form.set_centred(true);
  form.show();
  auto& window = widget<QMainWindow>(form);
  const QPoint middle = window.screen()->availableGeometry().center();
  // A tolerance of four pixels allows for rounding when the window is centred.
  EXPECT_LE((window.geometry().center() - middle).manhattanLength(), 4);
}

TEST_F(Binding, AMenuItemMayReplaceTheMenuThatHoldsIt) {
  int clicks = 0;
  form.set_menu({{"Run",
                  true,
                  true,
                  [&] {
                    ++clicks;
                    // The handler replaces the whole menu while its own action is still being
                    // triggered.
                    form.set_menu({{"Again", true, true, nullptr, {}}});
                  },
                  {}}});
  auto& window = widget<QMainWindow>(form);
  window.menuBar()->actions()[0]->trigger();
  // Deferred deletions are flushed here, so the old menu and its actions are really gone before
  // the new bar is inspected.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(window.menuBar()->actions().size(), 1);
  EXPECT_EQ(text_of(window.menuBar()->actions()[0]->text()), "Again");
}

TEST_F(Binding, TheCloseBoxAsksTheModelWhichHidesTheWindow) {
  int closes = 0;
  form.on_close = [&closes] { ++closes; };
  auto& window = widget<QMainWindow>(form);
  // Closing the widget asks the model, and the model's hide is what makes the widget invisible.
  window.close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form.visible());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(Binding, AnItemEnabledOrHiddenChangesOnItsOwnActionInTheSameBar) {
  std::vector<std::string> clicks;
  const auto item = [&clicks](const char* caption) {
    return controls::MenuItem{
        caption, true, true, [&clicks, caption] { clicks.push_back(caption); }, {}};
  };
  form.set_menu({{"File",
                  true,
                  true,
                  nullptr,
                  {item("Open"),
                   {"Recent", true, true, nullptr, {item("First"), item("Second")}},
                   {"-", true, true, nullptr, {}},
                   item("Exit")}},
                 item("Help")});
  auto& window = widget<QMainWindow>(form);
  const QMenuBar* bar = window.menuBar();
  QMenu* file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 4);
  QMenu* recent = file->actions()[1]->menu();
  ASSERT_NE(recent, nullptr);

  // Items are found by caption, including those inside the Recent submenu.
  form.set_menu_item_enabled("Second", false);
  form.set_menu_item_enabled("Open", false);
  // The same bar pointer shows the change was applied to the existing actions, not to a rebuilt
  // bar.
  EXPECT_EQ(window.menuBar(), bar);
  EXPECT_FALSE(file->actions()[0]->isEnabled());
  EXPECT_TRUE(file->actions()[1]->isEnabled());
  EXPECT_TRUE(recent->actions()[0]->isEnabled());
  EXPECT_FALSE(recent->actions()[1]->isEnabled());
  EXPECT_TRUE(file->actions()[3]->isEnabled());
  EXPECT_TRUE(bar->actions()[1]->isEnabled());

  // QAction::trigger does nothing on a disabled action, so only the trigger after re-enabling
  // reaches the handler.
  recent->actions()[1]->trigger();
  form.set_menu_item_enabled("Second", true);
  recent->actions()[1]->trigger();
  bar->actions()[1]->trigger();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Second", "Help"}));

  // The model's menu is copied and set back with one item hidden. The bar is kept, and Open stays
  // disabled from before.
  auto menu = form.menu();
  menu[0].items[3].visible = false;
  form.set_menu(menu);
  EXPECT_EQ(window.menuBar(), bar);
  EXPECT_FALSE(file->actions()[3]->isVisible());
  EXPECT_TRUE(file->actions()[2]->isVisible());
  EXPECT_FALSE(file->actions()[0]->isEnabled());
}

// ---- What every control shares ----

TEST_F(Binding, EveryControlFollowsItsEnabledVisibleGeometryFontAndTooltip) {
  const std::vector<controls::Control*> controls = {
      &form.panel, &form.label, &form.button, &form.edit, &form.check,    &form.radio,
      &form.spin,  &form.combo, &form.time,   &form.memo, &form.progress, &form.status};
  for (controls::Control* control : controls) {
    QWidget* shown = binding->widget_for(*control);
    ASSERT_NE(shown, nullptr);
    SCOPED_TRACE(shown->metaObject()->className());
    // The geometry is saved and restored at the end, so each control's widget is back in place
    // before the next one is tested.
    const controls::Rect before = control->geometry();

    // The widgets that only show follow within a refresh period; flush() ends the period.
    control->set_geometry({5, 6, 70, 30});
    binding->flush();
    EXPECT_EQ(shown->geometry(), QRect(5, 6, 70, 30));
    control->set_enabled(false);
    binding->flush();
    EXPECT_FALSE(shown->isEnabled());
    // A bold 14 pixel font in maroon, which the palette check below reads as 0x80, 0, 0.
    control->set_font({"Tahoma", 14, true, controls::kColorMaroon});
    binding->flush();
    EXPECT_EQ(shown->font().pixelSize(), 14);
    EXPECT_TRUE(shown->font().bold());
    EXPECT_EQ(shown->palette().color(QPalette::Active, QPalette::WindowText), QColor(0x80, 0, 0));
    control->set_tooltip("Write the prices to the tablo");
    binding->flush();
    EXPECT_EQ(text_of(shown->toolTip()), "Write the prices to the tablo");
    control->set_visible(false);
    // The flush after each change is needed because the display-only widgets would otherwise
    // follow only at the end of a refresh period.
    binding->flush();
    // isHidden reports explicit hiding even when a parent is also hidden, unlike isVisible.
    EXPECT_TRUE(shown->isHidden());

    control->set_visible(true);
    control->set_enabled(true);
    control->set_geometry(before);
    control->set_tooltip("");
    binding->flush();
    EXPECT_FALSE(shown->isHidden());
    EXPECT_TRUE(shown->isEnabled());
    EXPECT_TRUE(shown->toolTip().isEmpty());
  }
}

TEST_F(Binding, ARadioGroupsTooltipShowsOverEachOfItsItems) {
  form.radio.set_items({"დროით", "გრაფიკით"});
  form.radio.set_tooltip("Auto mode: by time or by schedule");
  // The group's tooltip must appear over each radio button inside it, not only over the frame.
  const auto items = widget<QGroupBox>(form.radio).findChildren<QRadioButton*>();
  ASSERT_EQ(items.size(), 2);
  for (QRadioButton* item : items) {
    // Hiding the previous tooltip first keeps an earlier item's text from passing the check.
    QToolTip::hideText();
    const QPoint inside(item->width() / 2, item->height() / 2);
    // The tooltip event is sent directly, so the test does not wait for a real hover delay.
    QHelpEvent hover(QEvent::ToolTip, inside, item->mapToGlobal(inside));
    QApplication::sendEvent(item, &hover);
    EXPECT_EQ(text_of(QToolTip::text()), "Auto mode: by time or by schedule")
        << text_of(item->text());
  }
  QToolTip::hideText();
}

TEST_F(Binding, TextsReachTheWidgetsAsUtf8) {
  const std::string georgian = "ჩაწერა";
  form.label.set_caption(georgian);
  form.button.set_caption(georgian);
  form.check.set_caption(georgian);
  form.radio.set_caption(georgian);
  form.edit.set_text(georgian);
  form.combo.set_items({georgian});
  form.combo.set_item_index(0);
  form.memo.add_line(georgian);
  form.status.set_panels({{georgian, 100, Alignment::Left}});
  // One flush covers the memo and status bar, which only display; the other controls follow at
  // once.
  binding->flush();

  EXPECT_EQ(text_of(widget<QLabel>(form.label).text()), georgian);
  EXPECT_EQ(text_of(widget<QPushButton>(form.button).text()), georgian);
  EXPECT_EQ(text_of(widget<QCheckBox>(form.check).text()), georgian);
  EXPECT_EQ(text_of(widget<QGroupBox>(form.radio).title()), georgian);
  EXPECT_EQ(text_of(widget<QLineEdit>(form.edit).text()), georgian);
  EXPECT_EQ(text_of(widget<QComboBox>(form.combo).currentText()), georgian);
  EXPECT_EQ(text_of(widget<QPlainTextEdit>(form.memo).toPlainText()), georgian);
  EXPECT_EQ(text_of(widget<QStatusBar>(form.status).findChild<QLabel*>()->text()), georgian);
}

TEST_F(Binding, ColoursStayOnTheirOwnControl) {
  auto& line = widget<QLineEdit>(form.edit);
  // The application palette for this widget class gives the colours the edit has when no model
  // colour is set.
  const QPalette defaults = QApplication::palette(&line);
  form.edit.set_color(controls::kColorRed);
  // kColorRed appears as pure red in the active base colour.
  EXPECT_EQ(line.palette().color(QPalette::Active, QPalette::Base), QColor(255, 0, 0));
  // A disabled edit still looks disabled.
  EXPECT_EQ(line.palette().color(QPalette::Disabled, QPalette::Base),
            defaults.color(QPalette::Disabled, QPalette::Base));
  // kColorWindow returns the edit to the default base colour.
  form.edit.set_color(controls::kColorWindow);
  EXPECT_EQ(line.palette().color(QPalette::Active, QPalette::Base),
            defaults.color(QPalette::Active, QPalette::Base));

  // The panel's text colour is not its label's.
  form.panel.set_font({"Tahoma", 11, false, controls::kColorRed});
  auto& label = widget<QLabel>(form.label);
  EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::WindowText),
            QApplication::palette(&label).color(QPalette::Active, QPalette::WindowText));

  // The colour value is read with red in its low byte, so 0x00FFFF gives red 255, green 255 and
  // blue 0. The button and base roles both get it.
  form.combo.set_color(0x00FFFF);
  auto& combo = widget<QComboBox>(form.combo);
  EXPECT_EQ(combo.palette().color(QPalette::Active, QPalette::Button), QColor(255, 255, 0));
  EXPECT_EQ(combo.palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 0));
}

TEST_F(Binding, APanelBecomesAGroupBoxAndKeepsItsChildren) {
  form.panel.set_caption("ფასები");
  // A caption alone leaves the panel as a plain frame; only set_framed turns it into a group box.
  EXPECT_EQ(qobject_cast<QGroupBox*>(binding->widget_for(form.panel)), nullptr);
  form.panel.set_framed(true);
  auto& box = widget<QGroupBox>(form.panel);
  EXPECT_EQ(text_of(box.title()), "ფასები");
  EXPECT_EQ(box.geometry(), QRect(8, 8, 200, 60));
  auto& label = widget<QLabel>(form.label);
  // The label moves into the new box with its geometry and visibility intact.
  EXPECT_EQ(label.parentWidget(), &box);
  EXPECT_EQ(label.geometry(), QRect(8, 20, 120, 16));
  EXPECT_TRUE(label.isVisible());
}

// ---- Check boxes and radio groups ----

TEST_F(Binding, ACheckBoxClickTogglesTheModelAndRunsItsHandlerOnce) {
  int clicks = 0;
  form.check.on_click = [&clicks] { ++clicks; };
  auto& box = widget<QCheckBox>(form.check);

  // A change made in code runs on_click once; the widget's own toggle must not echo back a second
  // call.
  form.check.set_checked(true);
  EXPECT_TRUE(box.isChecked());
  EXPECT_EQ(clicks, 1) << "the code's change echoed back through the widget";

  // The click at x = 6 lands on the check indicator.
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
  EXPECT_FALSE(form.check.checked());
  EXPECT_FALSE(box.isChecked());
  EXPECT_EQ(clicks, 2);
}

TEST_F(Binding, ARadioGroupMirrorsItsSelectionIncludingNone) {
  int clicks = 0;
  form.radio.on_click = [&clicks] { ++clicks; };
  // Three items in two columns put two items in the first column and one in the second.
  form.radio.set_columns(2);
  form.radio.set_items({"ერთი", "ორი", "სამი"});
  auto& box = widget<QGroupBox>(form.radio);
  const auto buttons = box.findChild<QButtonGroup*>()->buttons();
  ASSERT_EQ(buttons.size(), 3);
  // Events are processed so that the layout places the buttons before their positions are read.
  QCoreApplication::processEvents();
  // Two columns of three items: two in the first, one in the second.
  EXPECT_LT(buttons[0]->y(), buttons[1]->y());
  EXPECT_EQ(buttons[0]->x(), buttons[1]->x());
  EXPECT_LT(buttons[0]->x(), buttons[2]->x());
  EXPECT_EQ(buttons[0]->y(), buttons[2]->y());

  // Selecting from code also runs on_click.
  form.radio.set_item_index(1);
  EXPECT_TRUE(buttons[1]->isChecked());
  EXPECT_EQ(clicks, 1);
  // An index of -1 leaves no button checked.
  form.radio.set_item_index(-1);
  EXPECT_EQ(box.findChild<QButtonGroup*>()->checkedButton(), nullptr);

  QTest::mouseClick(buttons[2], Qt::LeftButton, {}, QPoint(6, buttons[2]->height() / 2));
  EXPECT_EQ(form.radio.item_index(), 2);
  EXPECT_EQ(clicks, 2);

  // New items replace the buttons, and none of them starts checked.
  form.radio.set_items({"a", "b"});
  const auto replaced = box.findChild<QButtonGroup*>()->buttons();
  ASSERT_EQ(replaced.size(), 2);
  EXPECT_FALSE(replaced[0]->isChecked());
  EXPECT_FALSE(replaced[1]->isChecked());
}

// ---- Edits ----

TEST_F(Binding, TypingReachesTheKeyHandlerThenTheChangeHandlerWithTheCaret) {
  record_edit_handlers();
  auto& line = widget<QLineEdit>(form.edit);
  // Each typed key reaches on_key_press with the text before the key. on_change then runs with the
  // new text and the caret after it.
  QTest::keyClicks(&line, "12");
  QTest::keyClick(&line, Qt::Key_Backspace);
  QTest::keyClick(&line, Qt::Key_Home);
  QTest::keyClick(&line, Qt::Key_Delete);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "key 1 on ''", "change '1' @1",     //
                        "key 2 on '1'", "change '12' @2",   //
                        "key #8 on '12'", "change '1' @1",  //
                        "change '' @0",                     // Delete types no character
                    }));

  events.clear();
  // Setting text from code runs on_change with the caret at 0 and no key event.
  form.edit.set_text("9");
  EXPECT_EQ(events, (std::vector<std::string>{"change '9' @0"}));
  EXPECT_EQ(text_of(line.text()), "9");
}

TEST_F(Binding, HandlersThatRewriteTheTextAreShownWithTheirCaret) {
  controls::Edit& price = form.edit;
  price.set_text("0.000");
  // Typing over a bare zero starts afresh; the change handler keeps three decimals.
  price.on_key_press = [&price](char key) {
    if (std::isdigit(static_cast<unsigned char>(key)) && price.text() == "0.000")
      price.set_text("");
  };
  price.on_change = [&price] {
    const std::string text = price.text();
    // The nested change caused by set_text below returns here, because its text already has a
    // point.
    if (text.empty() || text.find('.') != std::string::npos)
      return;
    const int caret = price.caret();
    // "7" becomes "7.000" and the caret goes back to 1. Typing 5 at the caret then gives "75.000"
    // with the caret at 2, and that text already has a point.
    price.set_text(text + ".000");
    price.set_caret(caret);
  };
  auto& line = widget<QLineEdit>(form.edit);
  QTest::keyClick(&line, Qt::Key_End);
  QTest::keyClick(&line, Qt::Key_7);
  EXPECT_EQ(text_of(line.text()), "7.000");
  EXPECT_EQ(line.cursorPosition(), 1);
  QTest::keyClick(&line, Qt::Key_5);
  EXPECT_EQ(price.text(), "75.000");
  EXPECT_EQ(text_of(line.text()), "75.000");
  EXPECT_EQ(price.caret(), 2);
  EXPECT_EQ(line.cursorPosition(), 2);
}

TEST_F(Binding, ClickingAnEditRunsItsClickAfterQtPlacedTheCaretAndTheModelsCaretWins) {
  form.edit.set_text("12345");
  int caret_seen = -1;
  form.edit.on_click = [&] {
    caret_seen = form.edit.caret();
    form.edit.set_caret(3);
  };
  auto& line = widget<QLineEdit>(form.edit);
  // The click near the right end puts Qt's caret at 5, after "12345". The handler sees that and
  // sets 3, and the widget then follows the model's 3.
  QTest::mouseClick(&line, Qt::LeftButton, {}, QPoint(line.width() - 3, line.height() / 2));
  EXPECT_EQ(caret_seen, 5);
  EXPECT_EQ(line.cursorPosition(), 3);
  EXPECT_EQ(form.edit.caret(), 3);
}

TEST_F(Binding, ASpinEditTakesTypedTextAsTypedAndClampsWhenLeft) {
  int changes = 0;
  form.spin.on_change = [&changes] { ++changes; };
  auto& spin = widget<QAbstractSpinBox>(form.spin);
  auto* line = spin.findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(text_of(line->text()), "5");

  // Typing 99 over the selection gives two changes, "9" and "99". The text is kept as typed even
  // though it is above the maximum of 10.
  spin.selectAll();
  QTest::keyClicks(&spin, "99");
  EXPECT_EQ(form.spin.text(), "99");
  EXPECT_EQ(changes, 2);

  // Switching to another program is not leaving the field.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(&spin, &away);
  EXPECT_EQ(form.spin.text(), "99");

  // Leaving by Tab clamps 99 to the maximum 10, and that counts as the third change.
  QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&spin, &tab);
  EXPECT_EQ(form.spin.text(), "10");
  EXPECT_EQ(text_of(line->text()), "10");
  EXPECT_EQ(changes, 3);

  // Down steps 10 to 9, which is the fourth change.
  QTest::keyClick(&spin, Qt::Key_Down);
  EXPECT_EQ(form.spin.text(), "9");
  EXPECT_EQ(text_of(line->text()), "9");
  EXPECT_EQ(changes, 4);
}

// ---- Choices the operator makes ----

TEST_F(Binding, AComboBoxShowsItsTextAndReportsOnlyTheOperatorsChoice) {
  int changes = 0;
  form.combo.on_change = [&changes] { ++changes; };
  auto& combo = widget<QComboBox>(form.combo);

  form.combo.set_items({"COM1", "COM2", "COM3"});
  // A text that is not among the items leaves no index selected and shows as the placeholder.
  form.combo.set_text("COM9");
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(text_of(combo.placeholderText()), "COM9");
  form.combo.set_item_index(0);
  EXPECT_EQ(text_of(combo.currentText()), "COM1");
  form.combo.set_drop_down_count(3);
  EXPECT_EQ(combo.maxVisibleItems(), 3);
  // None of the code's changes ran on_change.
  EXPECT_EQ(changes, 0);

  // Down moves from COM1 to COM2, an operator change that is reported once.
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(form.combo.item_index(), 1);
  EXPECT_EQ(form.combo.text(), "COM2");
  EXPECT_EQ(changes, 1);
}

TEST_F(Binding, ATimePickerReportsOnlyTheOperatorsChange) {
  int changes = 0;
  form.time.on_change = [&changes] { ++changes; };
  auto& picker = widget<QTimeEdit>(form.time);

  form.time.set_display_format("HH:mm");
  // Setting the time from code is not reported, even with seconds the HH:mm format does not show.
  form.time.set_time({12, 34, 56});
  EXPECT_EQ(text_of(picker.displayFormat()), "HH:mm");
  EXPECT_EQ(picker.time(), QTime(12, 34, 56));
  EXPECT_EQ(changes, 0);

  // Up steps the hour section from 12 to 13 and leaves the minutes at 34.
  QTest::keyClick(&picker, Qt::Key_Up);
  EXPECT_EQ(form.time.time().hour, 13);
  EXPECT_EQ(form.time.time().minute, 34);
  EXPECT_EQ(changes, 1);
}

// ---- Output ----

TEST_F(Binding, AMemoShowsTheModelsLinesThroughAppendsCapAndClear) {
  controls::Memo& memo = form.memo;
  auto& view = widget<QPlainTextEdit>(form.memo);
  // The memo only displays, so each comparison flushes first. The model's lines are then joined
  // with newlines, as the widget shows them.
  const auto expect_same = [&] {
    binding->flush();
    QStringList lines;
    for (const auto& line : memo.lines())
      lines.append(QString::fromStdString(line));
    EXPECT_EQ(view.toPlainText(), lines.join('\n'));
  };
  // The lines include a duplicate and an empty line, and a cap of 3 makes earlier lines drop as
  // the seven are added.
  memo.set_line_cap(3);
  for (const char* line : {"one", "two", "two", "three", "ჩაწერა OK", "", "six"}) {
    SCOPED_TRACE(line);
    memo.add_line(line);
    expect_same();
  }
  // Lowering the cap to 2 must also trim the lines already shown.
  memo.set_line_cap(2);
  expect_same();
  memo.clear();
  expect_same();
  memo.add_line("again");
  expect_same();
}

TEST_F(Binding, ProgressAndStatusBarsFollowTheModel) {
  form.progress.set_range(0, 10);
  form.progress.set_position(4);
  binding->flush();
  auto& progress = widget<QProgressBar>(form.progress);
  EXPECT_EQ(progress.minimum(), 0);
  EXPECT_EQ(progress.maximum(), 10);
  EXPECT_EQ(progress.value(), 4);

  // Each panel is text, width and alignment, and the width becomes the label's maximum width.
  form.status.set_panels({{"COM1", 60, Alignment::Left},
                          {"Ready", 100, Alignment::Center},
                          {"", 50, Alignment::Right}});
  form.status.set_panel_text(1, "ჩაწერა");
  binding->flush();
  const auto labels = widget<QStatusBar>(form.status).findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 3);
  EXPECT_EQ(text_of(labels[0]->text()), "COM1");
  EXPECT_EQ(text_of(labels[1]->text()), "ჩაწერა");
  EXPECT_EQ(labels[0]->maximumWidth(), 60);
  EXPECT_EQ(labels[1]->maximumWidth(), 100);
  EXPECT_TRUE(labels[1]->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_TRUE(labels[2]->alignment().testFlag(Qt::AlignRight));
}

// Panels lie side by side at their widths and the last one takes the rest to the right edge. In a
// bar without room for the last one's width it is cut, and no panel is laid over another's text.
TEST_F(Binding, StatusPanelsLieSideBySideAndTheLastIsCutWhenTheBarIsTooNarrow) {
  // The first three widths sum to 322, so with 55 for the last the bar needs 377. That fits in
  // 480; in 360 at most 38 is left, so the last panel is cut.
  for (const int bar_width : {480, 360}) {
    SCOPED_TRACE(bar_width);
    form.status.set_geometry({0, 400, bar_width, 20});
    form.status.set_panels({{"Reading Ok", 210, Alignment::Left},
                            {"COM3", 67, Alignment::Center},
                            {"", 45, Alignment::Center},
                            {"12:00", 55, Alignment::Center}});
    binding->flush();
    QStatusBar& bar = widget<QStatusBar>(form.status);
    // The layout is activated now so that the labels have their final geometry before it is read.
    bar.layout()->activate();
    const auto labels = bar.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 4);
    const std::array widths{210, 67, 45};
    for (std::size_t i = 0; i < widths.size(); ++i) {
      EXPECT_EQ(labels[i]->width(), widths[i]);
      // Each panel starts to the right of the previous one's right edge, so none overlaps
      // another's text.
      EXPECT_GT(labels[i + 1]->x(), labels[i]->geometry().right());
    }
    EXPECT_LE(labels[3]->geometry().right(), bar.width());
    // The last panel's own width is checked only where the bar has room for it.
    if (bar_width == 480) {
      EXPECT_GE(labels[3]->width(), 55);
    }
  }
}

// Paint events a widget received.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  // Returning false lets every paint through; the filter only counts them.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    return false;
  }
};

TEST_F(Binding, ChangesWithinARefreshPeriodAreShownAndDrawnWhenItEnds) {
  auto& progress = widget<QProgressBar>(form.progress);
  PaintCounter counter;
  progress.installEventFilter(&counter);
  // The first paint after show has to arrive before the counts below mean anything.
  ASSERT_TRUE(QTest::qWaitFor([&counter] { return counter.paints > 0; }));

  // The second paint asked for comes too soon after the first: it is held, never dropped, and the
  // window goes on drawing later changes.
  progress.repaint();
  progress.repaint();
  const int held = counter.paints;
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > held; }));

  form.progress.set_range(0, 10);
  // Five positions within one period: the bar only has to end at 5, not show each step.
  for (int position = 1; position <= 5; ++position)
    form.progress.set_position(position);
  form.memo.add_line("one");
  form.memo.add_line("two");
  form.status.set_panels({{"Sending", 100, Alignment::Left}});
  form.status.set_panel_text(0, "Sent OK");
  const int drawn = counter.paints;
  EXPECT_TRUE(QTest::qWaitFor([&] { return progress.value() == 5 && counter.paints > drawn; }));
  EXPECT_EQ(text_of(widget<QPlainTextEdit>(form.memo).toPlainText()), "one\ntwo");
  const auto* label = widget<QStatusBar>(form.status).findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(text_of(label->text()), "Sent OK");

  // A change still waiting when the window goes reaches nothing.
  form.progress.set_position(6);
  form.progress.set_position(7);
  // Destroying the binding while positions 6 and 7 are still held must not let the held refresh
  // reach the deleted widgets.
  binding.reset();
  // The wait gives any held refresh time to come due after the binding is gone.
  QTest::qWait(2 * 33);
}

// The window as it is on the screen and as it would be drawn afresh now, in the area of one widget:
// what is drawn only in part, or later, must end up the same.
class Screen {
 public:
  // Compares a widget's area as it is on the screen with a fresh render of the same area.
  explicit Screen(QWidget& widget) : widget_(widget), window_(*widget.window()) {}

  bool shows_as_drawn() const {
    // The widget's rectangle in window coordinates, clipped to the window so that the grab stays
    // inside it.
    const QRect area =
        QRect(widget_.mapTo(&window_, QPoint(0, 0)), widget_.size()) & window_.rect();
    // grabWindow reads the pixels now on the screen, while grab renders the window afresh.
    const QImage shown =
        window_.screen()
            ->grabWindow(window_.winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    // The whole window, so that gradients fall on the same pixels as on the screen.
    const QImage drawn = window_.grab().toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    // An empty grab counts as a mismatch, so a failed capture cannot pass.
    return !shown.isNull() && shown == drawn;
  }

 private:
  QWidget& widget_;
  QWidget& window_;
};

TEST_F(Binding, ProgressAndStatusBarsOnTheScreenEndAsTheirModelsDrawnAfresh) {
  // The status bar is moved to the bottom of the client area and spans its full width.
  form.status.set_geometry({0, form.client_height() - 20, form.client_width(), 20});
  const Screen progress(widget<QProgressBar>(form.progress));
  const Screen status(widget<QStatusBar>(form.status));
  form.progress.set_range(0, 1000);
  form.status.set_panels({{"COM1", 60, Alignment::Left}, {"", 100, Alignment::Left}});
  const struct {
    const char* change;
    std::function<void()> apply;
  } rows[] = {
      {"a panel's text", [this] { form.status.set_panel_text(1, "Sending"); }},
      {"a longer text", [this] { form.status.set_panel_text(1, "ჩაწერა OK, 10 values"); }},
      {"a panel's width",
       [this] {
         form.status.set_panels({{"COM1", 90, Alignment::Left}, {"Sending", 100, Alignment::Left}});
       }},
      {"another panel",
       [this] {
         form.status.set_panels({{"COM1", 90, Alignment::Left},
                                 {"Sent OK", 80, Alignment::Right},
                                 {"x", 50, Alignment::Center}});
       }},
      {"the bar's width", [this] { form.status.set_width(300); }},
      {"a bar that grows",
       [this] {
         // Thirteen positions, 10 ms apart, so some of them fall within one refresh period.
         for (int position = 0; position <= 600; position += 50) {
           form.progress.set_position(position);
           QTest::qWait(10);
         }
         // Drawn less often while it grows, but its last step is never lost.
         auto& bar = widget<QProgressBar>(form.progress);
         EXPECT_TRUE(QTest::qWaitFor([&bar] { return bar.value() == 600; }, 1000));
       }},
      {"a bar that starts again", [this] { form.progress.set_position(0); }},
      {"a full bar", [this] { form.progress.set_position(1000); }},
      {"a text shown before", [this] { form.status.set_panel_text(1, "Sending"); }},
      {"the panels' font",
       [this] {
         form.status.set_font({"Tahoma", 15, true, controls::kColorWindowText});
         form.status.set_panel_text(1, "Sent OK");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.change);
    // Each row's change is applied to the model, after which both widgets must catch up.
    row.apply();
    // The widgets follow now; what they show is drawn within the window's refresh period.
    binding->flush();
    // The screen may lag behind the flush by up to a refresh period, so each check waits for up to
    // a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.shows_as_drawn(); }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return status.shows_as_drawn(); }, 1000));
  }
}

// The style's drawings, counted: a widget drawn again alike is drawn from a copy. The widgets
// given it go back to the application's style with it.
class CountingStyle : public QProxyStyle {
 public:
  // A proxy of the application's current style, set on each given widget. The destructor puts them
  // back on the application style with setStyle(nullptr), so the widgets must outlive this object.
  explicit CountingStyle(std::vector<QWidget*> widgets)
      : QProxyStyle(QApplication::style()->name()), widgets_(std::move(widgets)) {
    for (QWidget* widget : widgets_)
      widget->setStyle(this);
  }
  ~CountingStyle() override {
    for (QWidget* widget : widgets_)
      widget->setStyle(nullptr);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // Every drawControl, drawComplexControl and drawItemText call adds one draw.
    ++draws;
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    ++draws;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                    bool enabled, const QString& text, QPalette::ColorRole role) const override {
    ++draws;
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
  }

  // The counter is mutable because the drawing overrides are const.
  mutable int draws = 0;

 private:
  std::vector<QWidget*> widgets_;
};

// The changes an exchange makes, three times over: the last time every widget shows a look it
// showed before, over the same pixels, and is drawn from a copy that is what the style would draw.
// The last round draws nothing more than the one before it, whatever the window's own state (its
// activation, say) did while the first round ran.
TEST_F(Binding, WidgetsDrawnAgainAlikeAreCopiesThatLookAsDrawnAfresh) {
  form.radio.set_items({"Off", "Low", "High"});
  form.radio.set_item_index(1);
  form.button.set_caption("Write");
  form.check.set_caption("Auto");
  form.progress.set_range(0, 1000);
  form.status.set_panels({{"COM3", 60, Alignment::Left}, {"", 100, Alignment::Left}});
  // The flush comes before the style is installed, so the set-up drawing is not counted.
  binding->flush();
  std::vector<QWidget*> shown = {&widget<QPushButton>(form.button), &widget<QCheckBox>(form.check),
                                 &widget<QGroupBox>(form.radio),
                                 &widget<QProgressBar>(form.progress)};
  for (QRadioButton* item : widget<QGroupBox>(form.radio).findChildren<QRadioButton*>())
    shown.push_back(item);
  for (QLabel* panel : widget<QStatusBar>(form.status).findChildren<QLabel*>())
    shown.push_back(panel);
  CountingStyle style(shown);

  const struct {
    bool enabled;
    int position;
    const char* status;
  } steps[] = {{false, 200, "Sending"}, {false, 450, "Reading"}, {true, 450, "Sent OK"}};
  std::vector<int> draws;
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& step : steps) {
      for (controls::Control* control :
           std::initializer_list<controls::Control*>{&form.button, &form.check, &form.radio}) {
        control->set_enabled(step.enabled);
      }
      form.progress.set_position(step.position);
      form.status.set_panel_text(1, step.status);
      binding->flush();
      // Long enough for the window's held paint; nothing else draws in the meantime.
      QTest::qWait(150);
      // The running total of draws is recorded after each step.
      draws.push_back(style.draws);
      for (QWidget* each : shown) {
        SCOPED_TRACE(testing::Message() << each->metaObject()->className() << " "
                                        << text_of(step.status) << " round " << round);
        // Each widget is compared with a fresh render of itself, whether it was drawn anew or
        // copied.
        EXPECT_TRUE(Screen(*each).shows_as_drawn());
      }
      // What the checks drew is not counted.
      style.draws = draws.back();
    }
  }
  // The first round had to draw something, or the comparison below would prove nothing.
  EXPECT_GT(draws.at(2), 0);
  // There are nine totals. Index 8 equals index 5, so the whole third round drew nothing beyond
  // the second.
  EXPECT_EQ(draws.back(), draws.at(draws.size() - 1 - std::size(steps)));
}

// A copy is used only over the pixels it was drawn over: a bar over a label whose text changed
// is drawn again, and one over the text of before is a copy again.
TEST_F(Binding, ABarOverPixelsThatChangedIsDrawnAgain) {
  // The label lies under all of the bar, and its text under the bar's rounded end, where the bar
  // lets it show through.
  form.label.set_geometry({0, 0, 200, 60});
  // The bar lies over the label, so the label's pixels show under it.
  form.progress.set_geometry({12, 30, 170, 16});
  form.progress.set_range(0, 1000);
  form.progress.set_position(500);
  auto& bar = widget<QProgressBar>(form.progress);
  CountingStyle style({&bar});
  const Screen screen(bar);
  // drawn_over sets the label's text and lets the window paint, then returns the draw count
  // without the drawing done by the screen check.
  const auto drawn_over = [&](const char* text) {
    form.label.set_caption(text);
    binding->flush();
    QTest::qWait(150);
    const int draws = style.draws;
    EXPECT_TRUE(screen.shows_as_drawn()) << text;
    style.draws = draws;
    return draws;
  };
  // The two newlines push the run of W's down to the bar's row, under its rounded end.
  const std::string text = "\n\n" + std::string(20, 'W');
  const int first = drawn_over(text.c_str());
  const int second = drawn_over("");
  // The label's pixels under the bar changed, so the bar is drawn again.
  EXPECT_GT(second, first);
  // Going back to the earlier text reuses the earlier copy, so no new draw is added.
  EXPECT_EQ(drawn_over(text.c_str()), second);
}

TEST_F(Binding, WhatChangedBehindAHiddenWindowShowsWithIt) {
  // Changes made while the window is hidden are held and must show as soon as it is shown again,
  // with no flush.
  form.hide();
  form.memo.add_line("one");
  form.status.set_panels({{"Reading Ok", 100, Alignment::Left}});
  form.progress.set_range(0, 10);
  form.progress.set_position(3);
  form.show();
  EXPECT_EQ(text_of(widget<QPlainTextEdit>(form.memo).toPlainText()), "one");
  const auto* label = widget<QStatusBar>(form.status).findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(text_of(label->text()), "Reading Ok");
  EXPECT_EQ(widget<QProgressBar>(form.progress).value(), 3);

  // A bar its own model hid shows again when the model says so.
  auto& progress = widget<QProgressBar>(form.progress);
  // The model hides the bar, and the flush applies that at once.
  form.progress.set_visible(false);
  binding->flush();
  EXPECT_TRUE(progress.isHidden());
  form.progress.set_visible(true);
  // Showing it again is display-only, so the test waits for the refresh period to pass.
  EXPECT_TRUE(QTest::qWaitFor([&progress] { return progress.isVisible(); }));
}

// ---- Failures ----

TEST_F(Binding, AFailingHandlerShowsTheErrorBoxAndTheWindowCarriesOn) {
  form.button.set_caption("Go");
  // A throwing handler must not stop the window; its message goes to the error box under the
  // services' title.
  form.button.on_click = [] { throw std::runtime_error("Port COM5 is busy"); };
  auto& button = widget<QPushButton>(form.button);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(
      boxes,
      (std::vector<std::pair<std::string, std::string>>{{"Test title", "Port COM5 is busy"}}));

  int clicks = 0;
  // The same button still reaches a new handler after the failure.
  form.button.on_click = [&clicks] { ++clicks; };
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);

  // A key whose handler failed is not typed.
  form.edit.set_text("1");
  // Because the key handler throws, the X is never typed and both the model and the widget keep
  // "1".
  form.edit.on_key_press = [](char) { throw std::runtime_error("Not a price"); };
  auto& line = widget<QLineEdit>(form.edit);
  QTest::keyClick(&line, Qt::Key_End);
  QTest::keyClick(&line, Qt::Key_X);
  EXPECT_EQ(boxes.back(), (std::pair<std::string, std::string>{"Test title", "Not a price"}));
  EXPECT_EQ(form.edit.text(), "1");
  EXPECT_EQ(text_of(line.text()), "1");
}

}  // namespace
}  // namespace tablo::ui
