// The settings dialog's search for the tablo's port, and the reopening of the port when the port,
// baud or parity box changes: over real pseudo-terminals with the virtual tablo as a separate
// process, and on fake ports for the cases that need no real line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "controls/testing/virtual_services.h"
#include "link/posix/posix_serial_ports.h"
#include "tests/support/file_helpers.h"
#include "tests/support/permissions.h"
#include "tests/support/program_dir.h"
#include "tests/support/program_rig.h"
#include "tests/support/sim_process.h"

namespace tablo::settings {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// Status panel 0's text during a search; a search that finds no port leaves it there.
constexpr const char* kSearchingText = "Searching tablos port";
// Copied into the link's timeout, so over real time each silent port costs up to this long before
// the next is tried.
constexpr std::chrono::milliseconds kSilentPortTimeout = 500ms;

// The program after its start-up, without the start-up's work: its timer would otherwise run
// that work from inside the pumps of a search.
void as_after_start_up(app::Program& program) {
  program.main_window.start_up_timer.set_enabled(false);
  // Cleared so the dialog acts as it does once start-up is over, not as part of start-up's own
  // work.
  program.main_window.starting_up = false;
  program.settings_dialog.checksums_check.set_checked(true);  // checksums, as start-up leaves them
}

// A fake tablo that never replies, standing for a port whose device keeps quiet.
sim::Behaviour silent_behaviour() {
  sim::Behaviour behaviour;
  behaviour.silent = true;
  return behaviour;
}

// ---- Over real pseudo-terminals ----

class DiscoveryOverPtyTest : public ::testing::Test {
 public:
  // The pseudo-terminals and the virtual tablo processes run in real time, so the virtual services
  // follow it and timeouts really elapse.
  DiscoveryOverPtyTest() {
    std::filesystem::create_directories(dir.ports());
    services.follow_real_time();
    as_after_start_up(program);
    main_window().link_settings.timeout_ms = static_cast<int>(kSilentPortTimeout.count());
  }

  app::MainWindow& main_window() { return program.main_window; }
  SettingsDialog& dialog() { return program.settings_dialog; }

  // The virtual tablo, reachable as `port` through ports/.
  void start_tablo(const std::string& port, std::vector<std::string> options = {}) {
    // Tells the virtual tablo to publish its pseudo-terminal under ports/ with the given name,
    // which is how the program sees it as that port.
    options.insert(options.end(), {"--link", (dir.ports() / port).string()});
    tablos.emplace_back(std::move(options));
  }

  // Whether another open of the name succeeds now (it is released again at once).
  bool opens_now(const std::string& port) {
    // Opened at 9600 and no parity; the tests treat failure here as the program still holding the
    // port.
    link::PortHandle handle = link::open_port(ports, port, "9600", "None");
    const bool opened = link::is_open(handle);
    link::close_port(ports, handle);
    return opened;
  }

  tablo::testing::ProgramDir dir;
  tablo::testing::ProgramDir no_devices;  // no /dev/ttyUSB* of this machine takes part
  controls::testing::VirtualServices services;
  // Port names come from dir's ports/ folder, with no_devices standing in as the device folder so
  // only the tablos started here are found.
  link::PosixSerialPorts ports{dir.path(), no_devices.path()};
  app::Program program{services, ports, dir.path() / "tablo-uploader"};
  // A list never relocates its elements, so a started process stays where it was built as more are
  // added.
  std::list<tablo::testing::SimProcess> tablos;  // ended first, before the ports close
};

// COM3 and COM4 each cost a silent timeout before COM5 answers. COM6 is never even listed, which
// shows the search stops at the first tablo. The box was red beforehand, so turning it back to the
// window colour proves the search reset it.
TEST_F(DiscoveryOverPtyTest, FindsTheTabloBehindSilentPortsAndKeepsItsPortOpen) {
  start_tablo("COM3", {"--silent"});
  start_tablo("COM4", {"--silent"});
  start_tablo("COM5");
  start_tablo("COM6");  // a second tablo: the search must stop at the first
  dialog().port_box.set_color(controls::kColorRed);
  bool flagged_while_searching = false;
  // Sampled at each pump, so it catches the flag only while the search is actually running.
  services.on_process_events = [&] { flagged_while_searching |= main_window().port_search_active; };

  dialog().discover_tablo();

  EXPECT_EQ(dialog().port_box.items(), (Names{"COM3", "COM4", "COM5"}));
  EXPECT_EQ(dialog().port_box.text(), "COM5");
  EXPECT_EQ(main_window().link_settings.port_name, "COM5");
  EXPECT_TRUE(main_window().transport_present);
  EXPECT_EQ(main_window().status_bar.panel_text(1), "COM5");
  EXPECT_EQ(dialog().port_box.color(), controls::kColorWindow);
  EXPECT_TRUE(flagged_while_searching);
  EXPECT_FALSE(main_window().port_search_active);

  // COM5 stays held by the program; the silent ports were let go.
  ASSERT_TRUE(link::is_open(main_window().port_handle));
  EXPECT_FALSE(opens_now("COM5"));
  EXPECT_TRUE(opens_now("COM3"));
  EXPECT_TRUE(opens_now("COM4"));
  EXPECT_EQ(main_window().run_command("WHO=").outcome, link::ReplyOutcome::Identified);
}

TEST_F(DiscoveryOverPtyTest, TheOperatorIsToldWhyNoTabloWasFound) {
  struct Case {
    const char* name;
    std::function<void(DiscoveryOverPtyTest&)> set_up;
    std::string detail;  // a part of the box's detail line
  };
  // Each case ends in the same single error box; the detail line is what tells them apart.
  const Case cases[] = {
      {"no port at all", [](DiscoveryOverPtyTest&) {}, "No serial port was found"},
      {"a port whose device will not open",
       [](DiscoveryOverPtyTest& t) {
         t.start_tablo("COM4");
         // With no permissions on the slave device the name resolves but the open is refused,
         // which the program reports as permission denied for that port.
         std::filesystem::permissions(t.tablos.back().slave_path(), std::filesystem::perms::none);
       },
       "COM4 (" + (dir.ports() / "COM4").string() + "): permission denied; add the user to the " +
           "dialout group"},
      {"ports that do not answer",
       [](DiscoveryOverPtyTest& t) { t.start_tablo("COM3", {"--silent"}); },
       "No tablo answered on COM3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the previous case's tablo processes and empties every record, so each case's
    // expectations see only its own search.
    tablos.clear();
    services.error_boxes.clear();
    services.error_box_details.clear();
    services.diagnostics.clear();
    dialog().protocol_log.clear();
    c.set_up(*this);
    {
      // Keeps the refused permission in force while the write runs, for the length of this block
      // only.
      const tablo::testing::WithoutPermissionOverride as_a_user;
      // With no tablo held, writing the prices starts a search first; its failure produces the box
      // checked below.
      main_window().write_prices();
    }
    EXPECT_EQ(services.error_boxes, (Names{"Please check transport device"}));
    ASSERT_EQ(services.error_box_details.size(), 1u);
    EXPECT_NE(services.error_box_details[0].find(c.detail), std::string::npos)
        << services.error_box_details[0];
    // A reason found for a device is also in the protocol log and out of the program.
    if (c.detail.find("permission") != std::string::npos) {
      EXPECT_NE(std::find(dialog().protocol_log.lines().begin(),
                          dialog().protocol_log.lines().end(), services.error_box_details[0]),
                dialog().protocol_log.lines().end());
      EXPECT_EQ(services.diagnostics, (Names{services.error_box_details[0]}));
    }
  }
}

// Neither port answers. The search keeps the first port that opened, COM3, held and selected, and
// lets COM7 go.
TEST_F(DiscoveryOverPtyTest, WithoutATabloTheLowestPortThatOpenedIsKept) {
  start_tablo("COM3", {"--silent"});
  start_tablo("COM7", {"--silent"});

  dialog().discover_tablo();

  EXPECT_EQ(dialog().port_box.items(), (Names{"COM3", "COM7"}));
  EXPECT_EQ(dialog().port_box.text(), "COM3");
  EXPECT_EQ(main_window().link_settings.port_name, "COM3");
  EXPECT_FALSE(main_window().transport_present);
  EXPECT_EQ(dialog().port_box.color(), controls::kColorWindow);
  ASSERT_TRUE(link::is_open(main_window().port_handle));
  EXPECT_FALSE(opens_now("COM3"));
  EXPECT_TRUE(opens_now("COM7"));
}

// The pinned COM4 points into the empty device folder, so no port opens. The handle is kFailedPort
// rather than kNoPort, and panel 0 is left showing the searching text.
TEST_F(DiscoveryOverPtyTest, WithNoPortThatOpensTheBoxIsEmptyAndRedAndNothingIsHeld) {
  // A pinned adapter that has gone away resolves but does not open.
  dir.pin("COM4", no_devices.path() / "ttyUSB0");

  dialog().discover_tablo();

  EXPECT_EQ(dialog().port_box.items(), Names{});
  EXPECT_EQ(dialog().port_box.text(), "");
  EXPECT_EQ(dialog().port_box.color(), controls::kColorRed);
  EXPECT_EQ(main_window().port_handle, link::kFailedPort);
  EXPECT_FALSE(main_window().transport_present);
  EXPECT_EQ(main_window().status_bar.panel_text(0), kSearchingText);
  EXPECT_EQ(main_window().status_bar.panel_text(1), "");
  EXPECT_FALSE(main_window().port_search_active);
}

// A port that answers WHO= with something else is no tablo: the search goes on to the next one.
class NotATabloOverPtyTest : public DiscoveryOverPtyTest,
                             public ::testing::WithParamInterface<const char*> {};

// COM3 replies to WHO= with a plain "OK" or "ERROR", which is not an identification, so COM4 is
// the one kept.
TEST_P(NotATabloOverPtyTest, IsPassedOverForTheTabloBehindIt) {
  const std::string answer = GetParam();
  start_tablo("COM3", {"--answer", answer});
  start_tablo("COM4");

  dialog().discover_tablo();

  EXPECT_EQ(dialog().port_box.items(), (Names{"COM3", "COM4"}));
  EXPECT_EQ(dialog().port_box.text(), "COM4");
  EXPECT_TRUE(main_window().transport_present);
  // COM3 really answered, rather than timing out.
  const auto& received = dialog().protocol_log.lines();
  // The first logged line being the answer itself shows COM3 replied rather than timing out.
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), answer);
}

INSTANTIATE_TEST_SUITE_P(Answers, NotATabloOverPtyTest, ::testing::Values("OK", "ERROR"));

// ---- On fake ports ----

class DiscoveryOnFakePortsTest : public ::testing::Test {
 protected:
  // rig dereferences to the program, so the fake-port fixture gets the same post-start-up state as
  // the pty one.
  DiscoveryOnFakePortsTest() { as_after_start_up(*rig); }

  app::MainWindow& main_window() { return rig->main_window; }
  SettingsDialog& dialog() { return rig->settings_dialog; }

  // Anything written to a port means the search probed it; a port outside the probed range stays
  // empty.
  bool wrote_anything_to(const std::string& port) const { return !rig.ports.written(port).empty(); }

  tablo::testing::ProgramRig rig;
  sim::TabloDevice tablo;
  sim::TabloDevice silent{silent_behaviour()};
};

// With verify_after_send set, discovery reports the tablo at once. It opens no port, pumps nothing
// and leaves the status text, port list and handle as they were.
TEST_F(DiscoveryOnFakePortsTest, AVerifiedUploadReportsTheTabloWithoutSearching) {
  rig.ports.attach("COM3", tablo);
  main_window().verify_after_send = true;
  main_window().status_bar.set_panel_text(0, "Ready");
  const Names items_before = dialog().port_box.items();

  dialog().discover_tablo();

  EXPECT_TRUE(main_window().transport_present);
  EXPECT_TRUE(rig.ports.log().empty());
  EXPECT_EQ(rig.services.pumps, 0);
  EXPECT_EQ(main_window().status_bar.panel_text(0), "Ready");
  EXPECT_EQ(dialog().port_box.items(), items_before);
  EXPECT_EQ(main_window().port_handle, link::kNoPort);
  EXPECT_FALSE(main_window().port_search_active);
}

TEST_F(DiscoveryOnFakePortsTest, AFrameBuiltBeforeTheSearchGoesOutIntactAfterIt) {
  const std::string frame = "SETS=2,1,0,480,1200,0,251,4,1,480,1200,0,10,1,1,10,0,1,1,";
  rig.ports.attach("COM3", silent);
  rig.ports.attach("COM4", tablo);

  // No port is held, so sending the frame first runs a search: COM3 times out and COM4 is found.
  // The frame must still arrive whole despite the WHO= probes in between.
  const app::ExchangeResult sent = main_window().send_controller_command(frame);

  EXPECT_TRUE(main_window().transport_present);
  EXPECT_EQ(sent.outcome, app::ExchangeOutcome::SettingsTaken);
  EXPECT_EQ(sent.port, "COM4");
  ASSERT_FALSE(tablo.received_lines().empty());
  EXPECT_TRUE(tablo.received_lines().back().starts_with(frame)) << tablo.received_lines().back();
  EXPECT_FALSE(main_window().port_search_active);
}

// The hook waits until COM3 is the port under test with the link running, then spoils the baud so
// the open of COM4 throws partway through the search.
TEST_F(DiscoveryOnFakePortsTest, AFailureMidSearchStillRestoresTheSearchFlag) {
  rig.ports.attach("COM3", silent);
  rig.ports.attach("COM4", tablo);
  // While COM3 keeps quiet the baud turns into one the next open cannot take.
  rig.services.on_process_events = [this] {
    if (rig->command_link.running() && main_window().link_settings.port_name == "COM3")
      main_window().link_settings.baud = "abc";
  };

  // The throw leaves discover_tablo; run_guarded turns it into one standard error, and the search
  // flag must still be back to false.
  rig.services.run_guarded([this] { dialog().discover_tablo(); });

  ASSERT_EQ(rig.services.standard_errors.size(), 1u);
  EXPECT_FALSE(main_window().port_search_active);
  EXPECT_FALSE(main_window().transport_present);
}

struct ProbedRangeCase {
  const char* port;
  bool found;
  // Lets gtest print a case by its port name instead of raw bytes.
  friend void PrintTo(const ProbedRangeCase& c, std::ostream* out) { *out << c.port; }
};

class ProbedRangeTest : public DiscoveryOnFakePortsTest,
                        public ::testing::WithParamInterface<ProbedRangeCase> {};

// COM1 and COM2 are the machine's own ports, never a tablo's adapter; COM256 is the last name.
TEST_P(ProbedRangeTest, OnlyCom3ToCom256AreAsked) {
  // COM1, COM2 and COM257 get no bytes at all and leave the box empty; COM3 and COM256, the ends
  // of the range, are found.
  const ProbedRangeCase& c = GetParam();
  rig.ports.attach(c.port, tablo);

  dialog().discover_tablo();

  EXPECT_EQ(main_window().transport_present, c.found);
  EXPECT_EQ(wrote_anything_to(c.port), c.found);
  EXPECT_EQ(dialog().port_box.text(), c.found ? c.port : "");
}

INSTANTIATE_TEST_SUITE_P(Ports, ProbedRangeTest,
                         ::testing::Values(ProbedRangeCase{"COM1", false},
                                           ProbedRangeCase{"COM2", false},
                                           ProbedRangeCase{"COM3", true},
                                           ProbedRangeCase{"COM256", true},
                                           ProbedRangeCase{"COM257", false}),
                         [](const ::testing::TestParamInfo<ProbedRangeCase>& info) {
                           return std::string(info.param.port);
                         });

// ---- Reopening the port when a box changes ----

TEST_F(DiscoveryOnFakePortsTest, WithNothingHeldAPortChoiceIsSavedInsteadOfClosing) {
  // With no handle held, choosing COM4 opens it and saves Port_Number=COM4 to the ini file.
  rig.ports.attach("COM4", tablo);
  dialog().port_box.set_text("COM4");

  dialog().port_changed();

  EXPECT_TRUE(rig.ports.is_open("COM4"));
  EXPECT_EQ(rig.ports.log(), Names{"open COM4"});
  ASSERT_TRUE(std::filesystem::exists(rig.ini_file()));
  EXPECT_NE(tablo::testing::read_file(rig.ini_file()).find("Port_Number=COM4"), std::string::npos);
}

TEST_F(DiscoveryOnFakePortsTest, WithAPortHeldAPortChoiceClosesItWithoutSaving) {
  rig.ports.attach("COM3", tablo);
  sim::TabloDevice other;
  rig.ports.attach("COM4", other);
  // Holding COM3 turns the change into close and reopen, as the open, close, open log shows, and
  // the ini file is not written.
  main_window().port_handle = link::open_port(rig.ports, "COM3", "9600", "None");
  dialog().port_box.set_text("COM4");

  dialog().port_changed();

  EXPECT_EQ(rig.ports.log(), (Names{"open COM3", "close", "open COM4"}));
  EXPECT_FALSE(rig.ports.is_open("COM3"));
  EXPECT_TRUE(rig.ports.is_open("COM4"));
  EXPECT_FALSE(std::filesystem::exists(rig.ini_file()));
}

TEST_F(DiscoveryOnFakePortsTest, TheBoxIsRedExactlyWhileTheChosenPortDoesNotOpen) {
  rig.ports.attach("COM4", tablo);
  // COM9 is not attached, so it fails to open and the box goes red; choosing COM4 opens it and
  // restores the window colour.
  for (const auto& [port, color] :
       {std::pair{"COM9", controls::kColorRed}, std::pair{"COM4", controls::kColorWindow}}) {
    SCOPED_TRACE(port);
    dialog().port_box.set_text(port);
    dialog().port_changed();
    EXPECT_EQ(dialog().port_box.color(), color);
    EXPECT_EQ(link::is_open(main_window().port_handle), color == controls::kColorWindow);
  }
}

struct LineSettingCase {
  const char* name;
  bool baud_box;  // else the parity box
  const char* text;
  // Set when the change should be taken, holding the baud the reopened port must use; the parity
  // below is then checked too.
  std::optional<std::uint32_t> reopened_baud;  // nothing: the text is refused
  link::Parity reopened_parity;
  friend void PrintTo(const LineSettingCase& c, std::ostream* out) { *out << c.name; }
};

class LineSettingChangeTest : public DiscoveryOnFakePortsTest,
                              public ::testing::WithParamInterface<LineSettingCase> {};

TEST_P(LineSettingChangeTest, ReopensThePortWithTheNewSettingOrRefusesIt) {
  const LineSettingCase& c = GetParam();
  rig.ports.attach("COM3", tablo);
  dialog().port_box.set_text("COM3");
  main_window().port_handle = link::open_port(rig.ports, "COM3", "9600", "None");
  controls::ComboBox& box = c.baud_box ? dialog().baud_box : dialog().parity_box;

  box.set_text(c.text);
  // Any refusal surfaces as a standard error caught here rather than escaping the test.
  rig.services.run_guarded([&] {
    if (c.baud_box)
      dialog().baud_changed();
    else
      dialog().parity_changed();
  });

  // An accepted change reopens COM3 for a second recorded opening with the new baud and parity. A
  // refused one produces a single error naming the text, and leaves COM3 closed with the handle at
  // kNoPort.
  if (c.reopened_baud) {
    EXPECT_TRUE(rig.services.standard_errors.empty());
    ASSERT_EQ(rig.ports.openings().size(), 2u);
    EXPECT_EQ(rig.ports.openings().back().name, "COM3");
    EXPECT_EQ(rig.ports.openings().back().baud, *c.reopened_baud);
    EXPECT_EQ(rig.ports.openings().back().parity, c.reopened_parity);
    EXPECT_TRUE(link::is_open(main_window().port_handle));
  } else {
    ASSERT_EQ(rig.services.standard_errors.size(), 1u);
    EXPECT_NE(rig.services.standard_errors.front().find(c.text), std::string::npos);
    // The old port is let go and no stale handle is left behind.
    EXPECT_FALSE(rig.ports.is_open("COM3"));
    EXPECT_EQ(main_window().port_handle, link::kNoPort);
  }
}

// Each accepted case changes one setting and keeps the other: 19200 keeps no parity, Even keeps
// 9600. "abc" and the empty text are refused.
INSTANTIATE_TEST_SUITE_P(
    Boxes, LineSettingChangeTest,
    ::testing::Values(LineSettingCase{"Baud19200", true, "19200", 19200, link::Parity::None},
                      LineSettingCase{"ParityEven", false, "Even", 9600, link::Parity::Even},
                      LineSettingCase{"BaudNotANumber", true, "abc", std::nullopt, {}},
                      LineSettingCase{"BaudEmpty", true, "", std::nullopt, {}}),
    [](const ::testing::TestParamInfo<LineSettingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tablo::settings
