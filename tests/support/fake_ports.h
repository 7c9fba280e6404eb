#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/testing/virtual_clock.h"
#include "link/serial_port.h"
#include "tools/tablo-sim/tablo_device.h"

namespace tablo::testing {

// Serial ports in the test's own process: each attached name leads to a TabloDevice, and time is
// the test's virtual clock, which only reads move on (as the real port's wait would).
class FakePorts : public link::SerialPorts {
 public:
  // The real port's wait for a byte before it gives up.
  static constexpr std::chrono::milliseconds kReadWait{1};
  // A purge or a close drops at most this many due bytes, as much as a driver buffer holds (an
  // endless line without pacing never runs dry).
  static constexpr std::size_t kReceiveBufferSize = 4096;

  struct Opening {
    std::string name;
    std::uint32_t baud = 0;
    link::Parity parity = link::Parity::None;
  };

  explicit FakePorts(controls::testing::VirtualClock& clock);

  // Makes the name openable, leading to the device (plugs an unplugged name back in).
  void attach(std::string_view name, sim::TabloDevice& device);
  // Another program holds the port: opening it fails until release().
  void hold(std::string_view name);
  void release(std::string_view name);
  // The adapter is gone: an open port reads nothing and fails writes; opening fails.
  void unplug(std::string_view name);

  // Offers each open port a descriptor to sleep on, as the POSIX ports do; input_due() tells a
  // sleeping test's services when it turns readable. Off by default: a reader then polls.
  void offer_descriptors(bool offer) { offer_descriptors_ = offer; }
  // When the port behind the descriptor next has a byte (now or later); nothing when it never will.
  std::optional<controls::testing::VirtualClock::duration> input_due(int descriptor) const;

  link::PortHandle open(std::string_view name, std::uint32_t baud, link::Parity parity) override;
  void close(link::PortHandle handle) override;
  void purge_transmit(link::PortHandle handle) override;
  void purge_receive(link::PortHandle handle) override;
  bool write_byte(link::PortHandle handle, std::uint8_t byte) override;
  std::optional<std::uint8_t> read_byte(link::PortHandle handle) override;
  // With descriptors offered: the handle as the descriptor, and gone once unplugged or closed.
  link::InputWatch input_watch(link::PortHandle handle) const override;

  // Every call except reads, in order: "open COM5", "close", "purge_tx", "purge_rx", "write".
  const std::vector<std::string>& log() const { return log_; }
  // Drops the records below, for runs long enough to fill memory with them.
  void forget_history();
  // Every successful open, in order.
  const std::vector<Opening>& openings() const { return openings_; }
  // Every byte the device behind the name was given, over all opens.
  std::string written(std::string_view name) const;
  bool is_open(std::string_view name) const;
  // Every read_byte call, with or without a byte.
  int reads() const { return reads_; }

 private:
  struct Port {
    sim::TabloDevice* device = nullptr;
    bool held = false;
    bool unplugged = false;
    bool hung_up = false;  // the device hung up this opening
    std::optional<link::PortHandle> handle;
    std::string written;
  };

  // The open, plugged-in port behind the handle, if any.
  Port* open_port(link::PortHandle handle);
  Port* any_port(link::PortHandle handle);
  const Port* open_port(link::PortHandle handle) const;
  void drop_due_bytes(Port& port);

  controls::testing::VirtualClock& clock_;
  std::map<std::string, Port, std::less<>> ports_;
  std::map<link::PortHandle, std::string> open_handles_;
  link::PortHandle next_handle_ = 100;
  std::vector<std::string> log_;
  std::vector<Opening> openings_;
  bool offer_descriptors_ = false;
  int reads_ = 0;
};

}  // namespace tablo::testing
