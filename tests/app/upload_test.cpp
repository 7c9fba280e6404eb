// Writing the ten values: the payload, the report by outcome and what the window looks like after.

#include <gtest/gtest.h>

#include "link/line_protocol.h"
#include "tests/support/file_helpers.h"
#include "tests/support/program_rig.h"

namespace tablo::app {
namespace {

using namespace std::chrono_literals;
using tablo::testing::read_file;
using tablo::testing::write_file;

class UploadTest : public ::testing::Test {
 protected:
  UploadTest() {
    rig.ports.attach("COM1", tablo);
    rig.ports.attach("COM3", tablo);
    write_file(rig.data_file(), "");
    rig.start_up();
  }

  TForm1& main() { return rig->Form1; }

  // Values into the edits and the slots' check boxes, as the operator would set them.
  void set_slots(const std::vector<std::string>& values, int checked_slots) {
    for (int slot = 1; slot <= 10; ++slot) {
      main().row_checks[slot - 1]->set_checked(slot <= checked_slots);
      if (static_cast<std::size_t>(slot) <= values.size())
        main().row_edits[slot - 1]->set_text(values[slot - 1]);
    }
  }

  // The tablo stops answering anything but the identification once the upload is under way.
  void after_discovery(std::function<void()> change) {
    rig.services.on_process_events = [this, change, done = false]() mutable {
      if (!done && main().StatusBar1.panel_text(0) == "Sending") {
        change();
        done = true;
      }
    };
  }

  std::vector<std::string> send_lines() const {
    std::vector<std::string> lines;
    for (const auto& line : tablo.received_lines()) {
      if (line.starts_with("SEND="))
        lines.push_back(line);
    }
    return lines;
  }

  sim::TabloDevice tablo;
  tablo::testing::ProgramRig rig;
};

struct PayloadCase {
  int digits;
  std::vector<std::string> values;
  int checked_slots;
  std::string payload;
};

TEST_F(UploadTest, ThePayloadPadsEveryValueToFivePlacesAndSendsZerosForUncheckedSlots) {
  const PayloadCase cases[] = {
      {3,
       {"1.23", "4.56", "7.89", "0.12", "3.45", "6.78"},
       6,
       "SEND=1.2300,4.5600,7.8900,0.1200,3.4500,6.7800,00000,00000,00000,00000,"},
      {5,
       {"12345", "1.2345"},
       2,
       "SEND=12345,1.2345,00000,00000,00000,00000,00000,00000,00000,00000,"},
      {1, {"7"}, 1, "SEND=70000,00000,00000,00000,00000,00000,00000,00000,00000,00000,"},
      {3, {}, 0, "SEND=00000,00000,00000,00000,00000,00000,00000,00000,00000,00000,"},
  };
  for (const auto& c : cases) {
    rig->Form2.SpinEdit3.set_value(c.digits);
    set_slots(c.values, c.checked_slots);
    main().Send_Data();
    ASSERT_FALSE(send_lines().empty());
    const std::string sent = send_lines().back();
    EXPECT_EQ(sent, c.payload + ";" + std::to_string(link::Checksum(c.payload)) + ";");
    std::string expected = c.payload.substr(5);
    std::erase(expected, ',');
    EXPECT_EQ(main().Expected_Text, expected);
    EXPECT_EQ(main().StatusBar1.panel_text(0), "Sent OK");
  }
  // Unchecked slots' fields hold zeros of the digit count until something replaces them.
  EXPECT_EQ(main().Value_Fields[10], "000");
}

TEST_F(UploadTest, AnAcknowledgedUploadLeavesWritingToTheNextSuccessfulRead) {
  main().Btn_Send_.click();  // disabled until a read succeeds: nothing happens
  EXPECT_TRUE(send_lines().empty());
  main().Btn_Send_.set_enabled(true);
  main().Btn_Send_.click();
  EXPECT_EQ(send_lines().size(), 1u);
  EXPECT_EQ(main().StatusBar1.panel_text(0), "Sent OK");
  EXPECT_FALSE(main().Btn_Send_.enabled());
  EXPECT_FALSE(main().Btn_Time.enabled());
  EXPECT_TRUE(main().Btn_Read_.enabled());
  EXPECT_TRUE(main().RadioGroup1.enabled());
  EXPECT_TRUE(main().RadioGroup2.enabled());
  EXPECT_FALSE(main().Timer2.enabled());
  EXPECT_EQ(rig.services.beeps, 0);
  EXPECT_TRUE(rig.services.modal_windows.empty());
  EXPECT_EQ(main().StatusBar1.panel_text(1), "COM3");  // where discovery found the tablo
}

TEST_F(UploadTest, ASilentTabloIsTriedEveryAttemptThenAConnectionErrorIsShownOnce) {
  main().Link_Settings.attempts = 3;
  after_discovery([this] { tablo.behaviour().silent = true; });
  main().Send_Data();
  EXPECT_EQ(send_lines().size(), 3u);
  EXPECT_EQ(main().StatusBar1.panel_text(0), "Connection error");
  EXPECT_EQ(rig.services.beeps, 1);
  EXPECT_EQ(rig.services.modal_windows, (std::vector<std::string>{"Error"}));
  EXPECT_FALSE(rig->Form8.visible());

  // A dialog that is already up is not shown a second time.
  rig->Form8.show();
  rig.services.modal_windows.clear();
  main().Send_Data();
  EXPECT_TRUE(rig.services.modal_windows.empty());
}

TEST_F(UploadTest, AnErrorAnswerIsADataError) {
  after_discovery([this] { tablo.behaviour().fixed_answer = "ERROR"; });
  std::string shown;
  rig.services.on_modal = [&](controls::Window& window) {
    shown = window.caption();
    EXPECT_EQ(&window, static_cast<controls::Window*>(&rig->Form9));
  };
  main().Send_Data();
  EXPECT_EQ(main().StatusBar1.panel_text(0), "Data error");
  EXPECT_EQ(rig.services.beeps, 1);
  EXPECT_EQ(shown, "Error");
}

TEST_F(UploadTest, WithoutATabloNothingIsSentAndTheOperatorIsTold) {
  rig.ports.unplug("COM3");
  main().Send_Data();
  EXPECT_EQ(main().StatusBar1.panel_text(0), "No transport device");
  EXPECT_EQ(rig.services.beeps, 1);
  EXPECT_EQ(rig.services.error_boxes, (std::vector<std::string>{"Please check transport device"}));
  EXPECT_TRUE(send_lines().empty());
  EXPECT_TRUE(main().Btn_Read_.enabled());
}

TEST_F(UploadTest, TheDataFileIsSavedBeforeSendingUnlessTheFileIsTheSourceOrATestRuns) {
  set_slots({"9.87"}, 1);
  write_file(rig.data_file(), "stale\r\n");
  main().Send_Data();
  EXPECT_TRUE(read_file(rig.data_file()).starts_with("9.87\r\n"));

  for (bool file_is_source : {true, false}) {
    write_file(rig.data_file(), "stale\r\n");
    rig->Form2.CheckBox2.set_checked(file_is_source);
    main().Test_Mode = !file_is_source;
    main().Send_Data();
    EXPECT_EQ(read_file(rig.data_file()), "stale\r\n");
  }
}

}  // namespace
}  // namespace tablo::app
