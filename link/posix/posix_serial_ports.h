#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include "link/serial_port.h"

struct termios;

namespace tablo::link {

// Raw line settings for the tablo: 8 data bits, 1 stop bit, the parity, no flow control, no
// character processing, reads that return at once. Other members are kept as they are.
void make_raw_line(termios& settings, Parity parity);

// Serial ports on a POSIX system. The handle of an open port is its file descriptor (always 3 or
// above). Port names resolve through the program's ports/ folder first, then a built-in map of
// COM names onto the devices present, and a name starting with "/" is a device path.
class PosixSerialPorts : public SerialPorts {
 public:
  // A write of one byte gives up after this long when the line does not take it.
  static constexpr std::chrono::milliseconds kWriteTimeout{5000};

  explicit PosixSerialPorts(std::filesystem::path program_dir,
                            std::filesystem::path device_dir = "/dev",
                            std::chrono::milliseconds write_timeout = kWriteTimeout);
  ~PosixSerialPorts() override;

  PosixSerialPorts(const PosixSerialPorts&) = delete;
  PosixSerialPorts& operator=(const PosixSerialPorts&) = delete;

  // The device path behind a port name, or nothing when the name means no port.
  std::optional<std::filesystem::path> resolve(std::string_view name) const;

  PortHandle open(std::string_view name, std::uint32_t baud, Parity parity) override;
  void close(PortHandle handle) override;
  void purge_transmit(PortHandle handle) override;
  void purge_receive(PortHandle handle) override;
  bool write_byte(PortHandle handle, std::uint8_t byte) override;
  std::optional<std::uint8_t> read_byte(PortHandle handle) override;
  std::optional<OpenFailure> last_open_failure() const override { return last_open_failure_; }
  // The descriptor of an open port; gone once a read or write has seen the line hang up.
  InputWatch input_watch(PortHandle handle) const override;

 protected:
  // Raises (TIOCMBIS) or lowers (TIOCMBIC) modem lines; returns what ioctl returns.
  // Virtual so that tests can see the order in which DTR and RTS change.
  virtual int set_modem_lines(int descriptor, unsigned long request, int bits);

 private:
  // The descriptor behind a handle this object opened and has not closed, or -1.
  int descriptor_of(PortHandle handle) const;
  void release(int descriptor);
  // Remembers a hang-up that poll reported on the descriptor.
  void note_hang_up(int descriptor, short poll_events);

  std::filesystem::path program_dir_;
  std::filesystem::path device_dir_;
  std::chrono::milliseconds write_timeout_;
  std::set<int> open_descriptors_;
  std::optional<OpenFailure> last_open_failure_;
  std::set<int> hung_up_descriptors_;
};

}  // namespace tablo::link
