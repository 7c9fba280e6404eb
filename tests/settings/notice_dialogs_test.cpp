// The notices the upload and the read-back show, and the about box of the main window's menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/notice_dialogs.h"
#include "tests/support/program_rig.h"

namespace tablo::settings {
namespace {

// One row of the notice table: a name for the trace, a factory for the dialog, and the captions
// the visible labels must show, top to bottom.
struct Notice {
  std::string name;
  // Each call builds a new dialog, so the two tests never share an instance.
  std::function<std::unique_ptr<NoticeDialog>()> create;
  std::vector<std::string> lines;
};

const std::vector<Notice>& notices() {
  // This is a function-local static built on the first call and reused by both tests. The lambdas
  // capture nothing, so reusing the table shares no dialog.
  static const std::vector<Notice> all = {
      {"connection error",
       [] { return std::make_unique<ConnectionErrorNotice>(); },
       {"კავშირის შეცდომა", "ჩართეთ ტაბლო!!!",
        "შეამოწმეთ კაბელი, USB გადამყვანი და პორტის ნომერი"}},
      {"sending error",
       [] { return std::make_unique<SendingErrorNotice>(); },
       {"მონაცემები გადაიცა შეცდომით"}},
      {"reading error",
       [] { return std::make_unique<ReadingErrorNotice>(); },
       {"ტაბლოში მონაცემები დარღვეულია", "გთხოვთ განმეორებით გადაგზავნოთ მონაცემები"}},
  };
  return all;
}

// Every notice is checked against the same window shape: the caption "Error", centred, fixed size,
// a 392 by 116 client area and one visible Ok button.
TEST(NoticeDialogTest, EachNoticeShowsItsLinesAndOneOkButtonInAFixedCentredWindow) {
  for (const Notice& notice : notices()) {
    SCOPED_TRACE(notice.name);
    const auto dialog = notice.create();
    EXPECT_EQ(dialog->caption(), "Error");
    EXPECT_TRUE(dialog->centred());
    EXPECT_TRUE(dialog->fixed_size());
    EXPECT_EQ(dialog->client_width(), 392);
    EXPECT_EQ(dialog->client_height(), 116);
    EXPECT_EQ(dialog->ok_button.caption(), "Ok");
    EXPECT_TRUE(dialog->ok_button.visible());

    // The labels are walked in the order line_1, line_2, line_3, and hidden ones are skipped. A
    // notice with one line must therefore leave exactly one label visible, and that label must
    // show its text.
    const controls::Label* labels[] = {&dialog->line_1, &dialog->line_2, &dialog->line_3};
    std::vector<std::string> shown;
    for (const controls::Label* label : labels) {
      if (!label->visible())
        continue;
      shown.push_back(label->caption());
      // Inside the window and clear of the button.
      EXPECT_GE(label->left(), 0);
      // The right and bottom edges come from geometry(), so the whole label is checked, not just
      // its corner. Each label must end above the button's top.
      EXPECT_LE(label->geometry().right(), dialog->client_width());
      EXPECT_GE(label->top(), 0);
      EXPECT_LE(label->geometry().bottom(), dialog->ok_button.top());
    }
    EXPECT_EQ(shown, notice.lines);
    // The button is the lowest control, so its bottom must fit the 116-pixel client height.
    EXPECT_LE(dialog->ok_button.geometry().bottom(), dialog->client_height());
  }
}

TEST(NoticeDialogTest, OkEndsTheModalShowing) {
  // One set of services serves all three notices. on_modal is replaced on each pass, so it always
  // refers to the current dialog.
  controls::testing::VirtualServices services;
  for (const Notice& notice : notices()) {
    SCOPED_TRACE(notice.name);
    const auto dialog = notice.create();
    bool shown_when_pressed = false;
    bool hidden_by_ok = false;
    // The virtual modal loop hides the window itself afterwards; only a hide inside counts.
    services.on_modal = [&](controls::Window& window) {
      // This is read before the click. A window found hidden afterwards then proves that Ok hid
      // it, rather than that it never showed.
      shown_when_pressed = window.visible();
      dialog->ok_button.click();
      hidden_by_ok = !window.visible();
    };
    services.show_modal(*dialog);
    EXPECT_TRUE(shown_when_pressed);
    EXPECT_TRUE(hidden_by_ok);
  }
}

// The main menu is searched linearly by caption, and the first "About" wins. A missing item
// throws, which fails the calling test instead of dereferencing end(). The reference points into
// the menu vector.
const controls::MenuItem& about_item(const app::Program& program) {
  const std::vector<controls::MenuItem>& menu = program.main_window.menu();
  const auto about = std::find_if(menu.begin(), menu.end(), [](const controls::MenuItem& item) {
    return item.caption == "About";
  });
  if (about == menu.end())
    throw std::runtime_error("no About menu");
  return *about;
}

TEST(AboutBoxTest, TheAboutMenuShowsAFreshAboutBoxModallyAndLeavesNothingBehind) {
  tablo::testing::ProgramRig rig;
  rig.start_up();
  // The list is cleared after start-up, so it records only the modal showings from this point on.
  // That is why exactly two entries are expected at the end.
  rig.services.modal_windows.clear();
  app::Program& program = *rig;
  // These are the program's long-lived windows. The box that is shown must be none of them, and
  // none of their visibility may change across the two clicks.
  const controls::Window* program_windows[] = {&program.main_window,      &program.settings_dialog,
                                               &program.connection_error, &program.sending_error,
                                               &program.reading_error,    &program.test_dialog,
                                               &program.tablo_type,       &program.auto_controls};
  std::vector<bool> visible_before;
  for (const controls::Window* window : program_windows)
    visible_before.push_back(window->visible());

  std::vector<std::string> captions_when_shown;
  // This starts true and is ANDed once per showing, so a single showing that Ok did not hide turns
  // it false.
  bool hidden_by_ok = true;
  rig.services.on_modal = [&](controls::Window& window) {
    auto* about = dynamic_cast<AboutBox*>(&window);
    // A failed ASSERT here returns only from the lambda. The failure is still recorded, and the
    // test goes on.
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(std::none_of(std::begin(program_windows), std::end(program_windows),
                             [&](const controls::Window* kept) { return kept == &window; }));
    captions_when_shown.push_back(about->caption());
    EXPECT_EQ(about->program_icon.resource(), "logo.png");
    EXPECT_TRUE(about->program_icon.visible());
    EXPECT_EQ(about->client_width(), AboutBox::kClientWidth);
    EXPECT_EQ(about->client_height(), AboutBox::kClientHeight);
    // The folder in use, whole: the operator looks for the files there.
    EXPECT_EQ(about->folder.caption(), program.main_window.program_folder);
    // Layout rule: the folder label fits within the panel, and the panel ends above the Ok button.
    EXPECT_TRUE(about->folder.geometry().bottom() <= about->panel.height());
    EXPECT_TRUE(about->panel.geometry().bottom() <= about->ok_button.top());
    EXPECT_TRUE(about->centred());
    about->ok_button.click();
    hidden_by_ok = hidden_by_ok && !about->visible();
    // Marked, so that the second showing tells whether the same box came back.
    about->set_caption("seen before");
  };

  const controls::MenuItem& about = about_item(program);
  ASSERT_TRUE(about.visible);
  ASSERT_TRUE(about.enabled);
  // The second click shows whether a new box is built. A reused box would still carry "seen
  // before", and the captions at the end would differ.
  about.on_click();
  about.on_click();

  EXPECT_EQ(rig.services.modal_windows, (std::vector<std::string>{"About", "About"}));
  EXPECT_EQ(captions_when_shown, (std::vector<std::string>{"About", "About"}));
  EXPECT_TRUE(hidden_by_ok);
  // The loop walks by index so that a failure can name the window by its caption.
  for (std::size_t i = 0; i < std::size(program_windows); ++i)
    EXPECT_EQ(program_windows[i]->visible(), visible_before[i]) << program_windows[i]->caption();
}

}  // namespace
}  // namespace tablo::settings
