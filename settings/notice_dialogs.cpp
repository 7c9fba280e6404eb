#include "settings/notice_dialogs.h"

namespace tablo::settings {

NoticeDialog::NoticeDialog(const std::vector<std::string>& lines) {
  set_caption("Error");
  set_client_size(kClientWidth, kClientHeight);
  set_centred(true);
  set_fixed_size(true);
  controls::Label* labels[] = {&Label1, &Label2, &Label3};
  // The lines sit centred one under the other, the block in the middle of the space above "Ok".
  const int count = static_cast<int>(lines.size());
  const int first_top = (80 - count * 20) / 2;
  for (int i = 0; i < 3; ++i) {
    controls::Label& label = *labels[i];
    label.set_geometry({8, first_top + 20 * i, kClientWidth - 16, 17});
    label.set_alignment(controls::Alignment::Center);
    label.set_visible(i < count);
    if (i < count)
      label.set_caption(lines[static_cast<std::size_t>(i)]);
  }
  Button1.set_caption("Ok");
  Button1.set_geometry({(kClientWidth - 75) / 2, 82, 75, 25});
  // The button first hides the dialog, which ends its modal state.
  Button1.on_click = [this] { hide(); };
}

TForm8::TForm8()
    : NoticeDialog({"კავშირის შეცდომა", "ჩართეთ ტაბლო!!!",
                    "შეამოწმეთ კაბელი, USB გადამყვანი და პორტის ნომერი"}) {}

TForm9::TForm9() : NoticeDialog({"მონაცემები გადაიცა შეცდომით"}) {}

TForm10::TForm10()
    : NoticeDialog({"ტაბლოში მონაცემები დარღვეულია", "გთხოვთ განმეორებით გადაგზავნოთ მონაცემები"}) {
}

TAboutBox::TAboutBox(const std::string& program_dir) {
  set_caption("About");
  set_client_size(kClientWidth, kClientHeight);
  set_centred(true);
  Panel1.set_geometry({8, 8, kClientWidth - 16, 151});
  Panel1.set_framed(true);
  ProgramIcon.set_geometry({8, 8, 64, 64});
  ProgramIcon.set_resource("logo.png");
  ProductName.set_caption("Tablo Uploader");
  ProductName.set_geometry({88, 16, 160, 17});
  Version.set_caption("Version 1.11");
  Version.set_geometry({88, 40, 160, 17});
  Copyright.set_caption("\"KESTA\" LTD.");
  Copyright.set_geometry({8, 88, 240, 17});
  FolderTitle.set_caption("Program folder:");
  FolderTitle.set_geometry({8, 108, kClientWidth - 32, 17});
  Folder.set_caption(program_dir);
  Folder.set_geometry({8, 126, kClientWidth - 32, 17});
  OKButton.set_caption("OK");
  OKButton.set_geometry({(kClientWidth - 75) / 2, 166, 75, 25});
  OKButton.on_click = [this] { hide(); };
}

}  // namespace tablo::settings
