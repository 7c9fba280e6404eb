/*
 * Holds the text helpers and messages shared by every SerialPorts implementation. They turn
 * settings text into a baud rate and a parity, make COM names case-insensitive and word open
 * failures for an operator. open_port and close_port wrap the interface's open and close for a
 * caller that holds a handle variable.
 */
#include "link/serial_port.h"

#include <limits>

#include "base/text.h"

namespace tablo::link {

Parity parity_from_text(std::string_view text) {
  if (text == "Odd")
    return Parity::Odd;
  if (text == "Even")
    return Parity::Even;
  if (text == "Mark")
    return Parity::Mark;
  if (text == "Space")
    return Parity::Space;
  return Parity::None;
}

std::string canonical_port_name(std::string_view name) {
  // Each letter matches its capital or the lowercase letter at the same ASCII offset.
  const auto is_letter = [](char c, char upper) { return c == upper || c == upper + ('a' - 'A'); };
  // "COM" alone, or one with a tail that is not an unsigned integer such as "COMX", is kept as
  // given. "com3" becomes "COM3".
  if (name.size() > 3 && is_letter(name[0], 'C') && is_letter(name[1], 'O') &&
      is_letter(name[2], 'M') && base::to_integer<unsigned>(name.substr(3)))
    return "COM" + std::string(name.substr(3));
  return std::string(name);
}

std::string open_failure_reason(const OpenFailure& failure) {
  switch (failure.reason) {
    case OpenFailureReason::NoDevice:
      return "the device does not exist; check that the adapter is plugged in";
    case OpenFailureReason::PermissionDenied:
      return "permission denied; add the user to the dialout group "
             "(sudo usermod -aG dialout $USER), then log in again";
    case OpenFailureReason::InUse:
      return "in use by another program; close it and try again";
    case OpenFailureReason::NotSerial:
      return "not a serial device";
    case OpenFailureReason::Other:
      break;
  }
  // Other falls through to the system's own words, or to a generic phrase when the system gave
  // none.
  return failure.system_message.empty() ? "cannot be opened" : failure.system_message;
}

std::string describe_open_failure(const OpenFailure& failure) {
  std::string text = failure.name;
  // The device is shown only when it differs from the name. A path such as "/dev/ttyS0" that
  // resolves to itself gives "/dev/ttyS0: not a serial device".
  if (!failure.device.empty() && failure.device != failure.name)
    text += " (" + failure.device + ")";
  return text + ": " + open_failure_reason(failure);
}

std::uint32_t baud_from_text(std::string_view text) {
  const auto baud = base::to_integer<std::uint32_t>(text);
  // Zero is refused as well as text that is not an integer.
  if (!baud || *baud == 0)
    throw LineSettingsError("'" + std::string(text) + "' is not a valid baud rate");
  return *baud;
}

PortHandle open_port(SerialPorts& ports, std::string_view name, std::string_view baud,
                     std::string_view parity) {
  // The baud is parsed first so that a bad rate throws before the port is touched; parity text
  // never fails, and an unknown word means no parity.
  const std::uint32_t rate = baud_from_text(baud);
  return ports.open(name, rate, parity_from_text(parity));
}

void close_port(SerialPorts& ports, PortHandle& handle) {
  // A failed or empty handle skips close but is still reset to kNoPort.
  if (is_open(handle))
    ports.close(handle);
  handle = kNoPort;
}

}  // namespace tablo::link
