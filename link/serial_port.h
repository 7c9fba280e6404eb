#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tablo::link {

// The handle of a serial port as the main window holds it: 0 when nothing is held,
// -1 after a failed open, any other value for an open port.
using PortHandle = std::intptr_t;
inline constexpr PortHandle kNoPort = 0;
inline constexpr PortHandle kFailedPort = -1;

inline bool is_open(PortHandle handle) {
  return handle != kNoPort && handle != kFailedPort;
}

enum class Parity {
  None = 0,
  Odd = 1,
  Even = 2,
  Mark = 3,
  Space = 4,
};

// "Odd", "Even", "Mark", "Space" (exact, case-sensitive); anything else is no parity.
Parity parity_from_text(std::string_view text);

// A line setting that cannot be applied, such as a baud text that is not a decimal integer.
class LineSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "COM" names are case-insensitive, as on the system they come from: "com3" is "COM3". Any other
// name (a device path) is kept as it is.
std::string canonical_port_name(std::string_view name);

// The baud text as a decimal integer; throws LineSettingsError otherwise.
std::uint32_t baud_from_text(std::string_view text);

// What a reader can sleep on until a port may have a byte, instead of calling read_byte in a loop.
struct InputWatch {
  // Polls readable while a byte waits; -1 when the port gives nothing to sleep on (the caller
  // then keeps reading, and the read's own short wait keeps it from spinning).
  int descriptor = -1;
  // No byte can come any more: the port is not open, or its device has gone away. A reader may
  // sleep until a message comes. (A hung-up descriptor polls ready for ever, so none is given.)
  bool gone = false;
};

// Why a port could not be opened, in the words an operator can act on.
enum class OpenFailureReason {
  NoDevice = 0,          // nothing by that name, or the device is not there
  PermissionDenied = 1,  // the user may not use the device
  InUse = 2,             // another program holds it
  NotSerial = 3,         // the name leads to something that is not a serial line
  Other = 4,
};

struct OpenFailure {
  std::string name;    // as asked for, such as "COM3"
  std::string device;  // what the name led to; empty when it led to nothing
  OpenFailureReason reason = OpenFailureReason::Other;
  std::string system_message;  // the system's own words, for Other
};

// "COM3 (/dev/ttyUSB0): permission denied; add the user to the dialout group, then log in again"
std::string describe_open_failure(const OpenFailure& failure);
// The same without the name: "permission denied; add the user to the dialout group ..."
std::string open_failure_reason(const OpenFailure& failure);

// The operations of the serial line that the transaction and the event reader need.
// One implementation per platform (posix/), one in-process fake for tests.
class SerialPorts {
 public:
  virtual ~SerialPorts() = default;

  // Opens the port exclusively with 8 data bits, 1 stop bit, the given parity, no flow control,
  // DTR and RTS raised. Returns the handle, or kFailedPort.
  virtual PortHandle open(std::string_view name, std::uint32_t baud, Parity parity) = 0;
  // Lowers DTR and RTS, purges the receive buffer and releases the port.
  virtual void close(PortHandle handle) = 0;

  // On a handle that is not open these do nothing, and a read returns no byte.
  virtual void purge_transmit(PortHandle handle) = 0;
  virtual void purge_receive(PortHandle handle) = 0;
  // Writes one byte; completes or gives up within about 5 s.
  virtual bool write_byte(PortHandle handle, std::uint8_t byte) = 0;
  // Reads at most one byte; returns within about 1 ms when nothing waits (it must sleep, not spin,
  // also on a port whose device has gone away).
  virtual std::optional<std::uint8_t> read_byte(PortHandle handle) = 0;
  // Returns at once. A port without anything to sleep on gives the default.
  virtual InputWatch input_watch(PortHandle) const { return {}; }
  // Why the last open failed; nothing after one that succeeded, or from ports that cannot tell.
  virtual std::optional<OpenFailure> last_open_failure() const { return std::nullopt; }
};

// Opens the named port with the line settings given as text. A baud text that is not a decimal
// integer throws LineSettingsError before anything is opened.
PortHandle open_port(SerialPorts& ports, std::string_view name, std::string_view baud,
                     std::string_view parity);

// Releases the port behind the handle variable (if any) and sets the variable to 0.
void close_port(SerialPorts& ports, PortHandle& handle);

}  // namespace tablo::link
