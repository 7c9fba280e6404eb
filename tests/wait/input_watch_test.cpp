// What the POSIX ports offer a reader to sleep on, over a real pseudo-terminal with the virtual
// tablo as a separate process.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/posix/posix_serial_ports.h"
#include "tests/support/program_dir.h"
#include "tests/support/sim_process.h"

namespace tablo::link {
namespace {

TEST(PosixInputWatch, AnOpenPortGivesItsDescriptorAndAHangUpEndsItUntilTheNextOpen) {
  tablo::testing::ProgramDir dir;
  PosixSerialPorts ports(dir.path());
  const std::string link = (dir.ports() / "COM5").string();

  for (const PortHandle handle : {kNoPort, kFailedPort}) {
    const InputWatch watch = ports.input_watch(handle);
    EXPECT_EQ(watch.descriptor, -1);
    EXPECT_TRUE(watch.gone);
  }

  std::optional<tablo::testing::SimProcess> tablo;
  tablo.emplace(std::vector<std::string>{"--link", link, "--silent"});
  PortHandle handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));
  EXPECT_EQ(ports.input_watch(handle).descriptor, static_cast<int>(handle));
  EXPECT_FALSE(ports.input_watch(handle).gone);

  // A descriptor that has hung up polls ready for ever; the read that sees it says so.
  tablo->kill();
  EXPECT_EQ(ports.read_byte(handle), std::nullopt);
  EXPECT_TRUE(ports.input_watch(handle).gone);
  EXPECT_EQ(ports.input_watch(handle).descriptor, -1);

  // The next port is likely to get the same descriptor number, and it has not hung up.
  const PortHandle closed = handle;
  close_port(ports, handle);
  EXPECT_TRUE(ports.input_watch(closed).gone);
  tablo.emplace(std::vector<std::string>{"--link", link, "--silent"});
  handle = open_port(ports, "COM5", "9600", "None");
  ASSERT_TRUE(is_open(handle));
  EXPECT_EQ(ports.read_byte(handle), std::nullopt);
  EXPECT_EQ(ports.input_watch(handle).descriptor, static_cast<int>(handle));
  EXPECT_FALSE(ports.input_watch(handle).gone);
}

}  // namespace
}  // namespace tablo::link
