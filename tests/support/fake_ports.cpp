/*
 * Simulates serial ports inside the test process. Each named Port record leads to a TabloDevice,
 * and open_handles_ maps handles back to names. A write passes its byte to the device at once, at
 * the virtual clock's time. A read takes a byte that is already due; otherwise it moves the clock
 * to the device's next due time, if that falls within kReadWait, or else to the read's deadline.
 * An unplugged or hung-up opening looks closed to reads and writes, and close() clears the hang-up
 * so the name can be opened again.
 */
#include "tests/support/fake_ports.h"

#include <algorithm>

namespace tablo::testing {

FakePorts::FakePorts(controls::testing::VirtualClock& clock) : clock_(clock) {}

void FakePorts::attach(std::string_view name, sim::TabloDevice& device) {
  // operator[] creates the entry if it is missing. Attaching again plugs the port back in but
  // keeps its held state and any open handle.
  Port& port = ports_[std::string(name)];
  port.device = &device;
  port.unplugged = false;
}

void FakePorts::hold(std::string_view name) {
  // A name never attached gets an entry with no device, so opening it still fails.
  ports_[std::string(name)].held = true;
}

void FakePorts::release(std::string_view name) {
  ports_[std::string(name)].held = false;
}

void FakePorts::unplug(std::string_view name) {
  ports_[std::string(name)].unplugged = true;
}

link::PortHandle FakePorts::open(std::string_view name, std::uint32_t baud, link::Parity parity) {
  // Logged before any check, so failed opens appear in log() but never in openings().
  log_.push_back("open " + std::string(name));
  const auto found = ports_.find(name);
  if (found == ports_.end())
    return link::kFailedPort;
  Port& port = found->second;
  // An already-open port fails a second open.
  if (port.device == nullptr || port.held || port.unplugged || port.handle) {
    return link::kFailedPort;
  }
  // Handles start at 100, count up and are never reused.
  const link::PortHandle handle = next_handle_++;
  port.handle = handle;
  open_handles_[handle] = found->first;
  openings_.push_back({found->first, baud, parity});
  return handle;
}

void FakePorts::close(link::PortHandle handle) {
  log_.push_back("close");
  // Uses any_port so that an unplugged or hung-up opening can still release its handle.
  Port* port = any_port(handle);
  if (port == nullptr)
    return;
  // Drains up to kReceiveBufferSize due bytes, so the next opening does not read stale replies.
  if (!port->unplugged)
    drop_due_bytes(*port);
  port->handle.reset();
  port->hung_up = false;
  open_handles_.erase(handle);
}

void FakePorts::purge_transmit(link::PortHandle) {
  // The device takes every byte as it is written, so nothing ever waits to be sent.
  log_.push_back("purge_tx");
}

void FakePorts::purge_receive(link::PortHandle handle) {
  log_.push_back("purge_rx");
  if (Port* port = open_port(handle))
    drop_due_bytes(*port);
}

bool FakePorts::write_byte(link::PortHandle handle, std::uint8_t byte) {
  log_.push_back("write");
  Port* port = open_port(handle);
  if (port == nullptr)
    return false;
  const char c = static_cast<char>(byte);
  // Recorded even if this byte makes the device hang up.
  port->written.push_back(c);
  port->device->receive(std::string_view(&c, 1), clock_.now());
  // The adapter went away and came back: this opening is dead, the name opens afresh.
  if (port->device->take_hang_up())
    port->hung_up = true;
  return true;
}

std::optional<std::uint8_t> FakePorts::read_byte(link::PortHandle handle) {
  ++reads_;
  // Each read waits at most kReadWait of virtual time; the clock moves only here.
  const auto deadline = clock_.now() + kReadWait;
  Port* port = open_port(handle);
  if (port == nullptr) {
    // A reader polling a dead port must still see time pass, or its timeout never comes.
    clock_.advance_to(deadline);
    return std::nullopt;
  }
  sim::TabloDevice& device = *port->device;
  for (;;) {
    if (const auto byte = device.next_byte(clock_.now()))
      return byte;
    const auto due = device.next_due();
    // Stops when nothing is scheduled, when the next byte comes after the deadline, or when a due
    // time is not later than now, which would otherwise loop without progress. For example, with
    // now at 0, a deadline at 1 ms and a byte due at 0.4 ms, the clock moves to 0.4 ms and the
    // read retries. With the byte due at 3 ms, the clock moves to 1 ms and the read returns
    // nothing.
    if (!due || *due > deadline || *due <= clock_.now())
      break;
    clock_.advance_to(*due);
  }
  clock_.advance_to(deadline);
  return std::nullopt;
}

link::InputWatch FakePorts::input_watch(link::PortHandle handle) const {
  // A dead port is known to be dead, as the POSIX ports know a hung-up line.
  if (open_port(handle) == nullptr)
    return {.descriptor = -1, .gone = true};
  // Without offered descriptors, a default watch tells the reader to poll.
  if (!offer_descriptors_)
    return {};
  // The handle doubles as the descriptor; input_due() looks it up as a handle again.
  return {.descriptor = static_cast<int>(handle), .gone = false};
}

void FakePorts::forget_history() {
  log_.clear();
  openings_.clear();
  // Ports and their states stay; only the records go.
  for (auto& [name, port] : ports_)
    port.written.clear();
}

std::optional<controls::testing::VirtualClock::duration> FakePorts::input_due(
    int descriptor) const {
  const Port* port = open_port(descriptor);
  if (port == nullptr)
    return std::nullopt;
  const auto due = port->device->next_due();
  if (!due)
    return std::nullopt;
  // A due time already past is reported as now, so a sleeper wakes at once.
  return std::max(*due, clock_.now());
}

std::string FakePorts::written(std::string_view name) const {
  const auto found = ports_.find(name);
  return found == ports_.end() ? std::string() : found->second.written;
}

bool FakePorts::is_open(std::string_view name) const {
  const auto found = ports_.find(name);
  return found != ports_.end() && found->second.handle.has_value();
}

FakePorts::Port* FakePorts::any_port(link::PortHandle handle) {
  const auto found = open_handles_.find(handle);
  if (found == open_handles_.end())
    return nullptr;
  // Entries in ports_ are never erased, so every handle's name is still found.
  return &ports_.find(found->second)->second;
}

FakePorts::Port* FakePorts::open_port(link::PortHandle handle) {
  Port* port = any_port(handle);
  // A hung-up or unplugged opening counts as not open.
  if (port == nullptr || port->unplugged || port->hung_up)
    return nullptr;
  return port;
}

const FakePorts::Port* FakePorts::open_port(link::PortHandle handle) const {
  const auto found = open_handles_.find(handle);
  if (found == open_handles_.end())
    return nullptr;
  const Port& port = ports_.find(found->second)->second;
  return port.unplugged || port.hung_up ? nullptr : &port;
}

void FakePorts::drop_due_bytes(Port& port) {
  // The cap stops a device that always has a byte due from looping forever.
  for (std::size_t dropped = 0; dropped < kReceiveBufferSize; ++dropped) {
    if (!port.device->next_byte(clock_.now()))
      return;
  }
}

}  // namespace tablo::testing
