/*
 * Builds the fixed error notices and the about box. NoticeDialog lays out up to three centred
 * lines, each with its English hint as a tooltip, and an "Ok" button that hides the window. The
 * three notice classes differ only in the lines they pass to it. The about box sets its labels and
 * icon on a framed panel and shows the program folder it is given.
 */
#include "settings/notice_dialogs.h"

namespace tablo::settings {

NoticeDialog::NoticeDialog(const std::vector<NoticeLine>& lines) {
  set_caption("Error");
  set_client_size(kClientWidth, kClientHeight);
  set_centred(true);
  set_fixed_size(true);
  controls::Label* labels[] = {&line_1, &line_2, &line_3};
  // The lines sit centred one under the other, the block in the middle of the space above "Ok".
  const int count = static_cast<int>(lines.size());
  // The block of lines is centred in the 80 pixels above the button, which sits at 82. For three
  // lines the first top is (80 - 60) / 2 = 10, giving tops 10, 30 and 50; a single line sits at
  // 30.
  const int first_top = (80 - count * 20) / 2;
  // Only three labels exist, so any lines past the third are not shown.
  for (int i = 0; i < 3; ++i) {
    controls::Label& label = *labels[i];
    label.set_geometry({8, first_top + 20 * i, kClientWidth - 16, 17});
    label.set_alignment(controls::Alignment::Center);
    // Unused labels are hidden, so a short notice shows no empty rows.
    label.set_visible(i < count);
    if (i < count) {
      label.set_caption(lines[static_cast<std::size_t>(i)].text);
      label.set_tooltip(lines[static_cast<std::size_t>(i)].hint);
    }
  }
  ok_button.set_caption("Ok");
  // The button is centred: (392 - 75) / 2 = 158.
  ok_button.set_geometry({(kClientWidth - 75) / 2, 82, 75, 25});
  // The button first hides the dialog, which ends its modal state.
  ok_button.on_click = [this] { hide(); };
}

ConnectionErrorNotice::ConnectionErrorNotice()
    : NoticeDialog({{"კავშირის შეცდომა", "Connection error"},
                    {"ჩართეთ ტაბლო!!!", "Switch the tablo on!"},
                    {"შეამოწმეთ კაბელი, USB გადამყვანი და პორტის ნომერი",
                     "Check the cable, the USB adapter and the port number"}}) {}

SendingErrorNotice::SendingErrorNotice()
    : NoticeDialog({NoticeLine{"მონაცემები გადაიცა შეცდომით", "The data were sent with errors"}}) {}

ReadingErrorNotice::ReadingErrorNotice()
    : NoticeDialog({{"ტაბლოში მონაცემები დარღვეულია", "The data in the tablo are damaged"},
                    {"გთხოვთ განმეორებით გადაგზავნოთ მონაცემები", "Please send the data again"}}) {}

AboutBox::AboutBox(const std::string& program_dir) {
  set_caption("About");
  set_client_size(kClientWidth, kClientHeight);
  set_centred(true);
  panel.set_geometry({8, 8, kClientWidth - 16, 151});
  panel.set_framed(true);
  program_icon.set_geometry({8, 8, 64, 64});
  program_icon.set_resource("logo.png");
  product_name.set_caption("Tablo Uploader");
  product_name.set_geometry({88, 16, 160, 17});
  version.set_caption("Version 1.11");
  version.set_geometry({88, 40, 160, 17});
  copyright.set_caption("\"KESTA\" LTD.");
  copyright.set_geometry({8, 88, 240, 17});
  folder_title.set_caption("Program folder:");
  folder_title.set_geometry({8, 108, kClientWidth - 32, 17});
  // An empty `program_dir`, the default, leaves this label blank.
  folder.set_caption(program_dir);
  folder.set_geometry({8, 126, kClientWidth - 32, 17});
  ok_button.set_caption("OK");
  ok_button.set_geometry({(kClientWidth - 75) / 2, 166, 75, 25});
  ok_button.on_click = [this] { hide(); };
}

}  // namespace tablo::settings
