#include "link/posix/posix_serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"

namespace tablo::link {

namespace detail {
// In posix_custom_baud.cpp.
bool apply_custom_baud(int descriptor, std::uint32_t baud);
}  // namespace detail

void make_raw_line(termios& settings, Parity parity) {
  settings.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL |
                        IXON | IXOFF | IXANY);
#ifdef IUCLC
  settings.c_iflag &= ~IUCLC;
#endif
#ifdef IMAXBEL
  settings.c_iflag &= ~IMAXBEL;
#endif
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);

  settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
#ifdef CMSPAR
  settings.c_cflag &= ~CMSPAR;
#endif
#ifdef CRTSCTS
  settings.c_cflag &= ~CRTSCTS;
#endif
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  switch (parity) {
    case Parity::None:
      break;
    case Parity::Odd:
      settings.c_cflag |= PARENB | PARODD;
      break;
    case Parity::Even:
      settings.c_cflag |= PARENB;
      break;
#ifdef CMSPAR
    case Parity::Mark:
      settings.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case Parity::Space:
      settings.c_cflag |= PARENB | CMSPAR;
      break;
#else
    case Parity::Mark:
    case Parity::Space:
      break;
#endif
  }

  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

namespace {

// How long a read waits for a byte; also the least time a read without a byte takes, so that a
// caller polling a dead port does not spin.
constexpr auto kReadWait = std::chrono::milliseconds(1);

constexpr int kFirstFreeDescriptor = 3;
constexpr unsigned kFirstAdapterComNumber = 3;
constexpr unsigned kLastComNumber = 256;

struct StandardRate {
  std::uint32_t baud = 0;
  speed_t speed = B0;
};

constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> standard_speed(std::uint32_t baud) {
  for (const StandardRate& rate : kStandardRates) {
    if (rate.baud == baud)
      return rate.speed;
  }
  return std::nullopt;
}

// "COM" followed by a decimal number without leading zeros, 1..256.
std::optional<unsigned> com_number(std::string_view name) {
  constexpr std::string_view kPrefix = "COM";
  if (!name.starts_with(kPrefix))
    return std::nullopt;
  const std::string_view digits = name.substr(kPrefix.size());
  if (digits.empty() || digits.front() == '0')
    return std::nullopt;
  const auto number = base::to_integer<unsigned>(digits);
  if (!number || *number > kLastComNumber)
    return std::nullopt;
  return number;
}

// The number after `stem` in a device name such as ttyUSB10, or nothing for other names.
std::optional<unsigned long> device_number(std::string_view file_name, std::string_view stem) {
  if (!file_name.starts_with(stem))
    return std::nullopt;
  const std::string_view digits = file_name.substr(stem.size());
  return base::to_integer<unsigned long>(digits);
}

// The USB and ACM adapters present, in the order COM3, COM4, ... name them.
std::vector<std::filesystem::path> serial_adapters(const std::filesystem::path& device_dir) {
  std::vector<std::pair<unsigned long, std::string>> usb;
  std::vector<std::pair<unsigned long, std::string>> acm;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(device_dir, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string file_name = entry->path().filename().string();
    if (auto number = device_number(file_name, "ttyUSB")) {
      usb.emplace_back(*number, std::move(file_name));
    } else if (auto number = device_number(file_name, "ttyACM")) {
      acm.emplace_back(*number, std::move(file_name));
    }
  }
  std::sort(usb.begin(), usb.end());
  std::sort(acm.begin(), acm.end());
  std::vector<std::filesystem::path> adapters;
  adapters.reserve(usb.size() + acm.size());
  for (const auto& [number, file_name] : usb)
    adapters.push_back(device_dir / file_name);
  for (const auto& [number, file_name] : acm)
    adapters.push_back(device_dir / file_name);
  return adapters;
}

// Only a plain file name may be looked up in ports/; "../x" must not reach outside it.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

void close_descriptor(int descriptor) {
  // Not retried on EINTR: on Linux the descriptor is released even then.
  ::close(descriptor);
}

void apply_line_settings(int descriptor, std::uint32_t baud, Parity parity) {
  termios settings{};
  if (tcgetattr(descriptor, &settings) != 0)
    return;
  make_raw_line(settings, parity);
  const std::optional<speed_t> speed = standard_speed(baud);
  if (speed) {
#ifdef CIBAUD
    // A separate input rate left by an earlier user would otherwise survive.
    settings.c_cflag &= ~CIBAUD;
#endif
    cfsetispeed(&settings, *speed);
    cfsetospeed(&settings, *speed);
  }
  tcsetattr(descriptor, TCSANOW, &settings);
  // A rate of 0 would mean "hang up".
  if (!speed && baud != 0)
    detail::apply_custom_baud(descriptor, baud);
}

}  // namespace

PosixSerialPorts::PosixSerialPorts(std::filesystem::path program_dir,
                                   std::filesystem::path device_dir,
                                   std::chrono::milliseconds write_timeout)
    : program_dir_(std::move(program_dir)),
      device_dir_(std::move(device_dir)),
      write_timeout_(write_timeout) {}

PosixSerialPorts::~PosixSerialPorts() {
  for (int descriptor : open_descriptors_)
    release(descriptor);
}

std::optional<std::filesystem::path> PosixSerialPorts::resolve(std::string_view asked) const {
  const std::string name = canonical_port_name(asked);
  if (is_plain_file_name(name)) {
    std::filesystem::path pinned = program_dir_ / "ports" / name;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(pinned, error)))
      return pinned;
  }
  if (const std::optional<unsigned> number = com_number(name)) {
    if (*number < kFirstAdapterComNumber) {
      return device_dir_ / ("ttyS" + std::to_string(*number - 1));
    }
    const std::vector<std::filesystem::path> adapters = serial_adapters(device_dir_);
    const std::size_t index = *number - kFirstAdapterComNumber;
    if (index < adapters.size())
      return adapters[index];
    return std::nullopt;
  }
  if (name.starts_with('/'))
    return std::filesystem::path(name);
  return std::nullopt;
}

PortHandle PosixSerialPorts::open(std::string_view name, std::uint32_t baud, Parity parity) {
  last_open_failure_.reset();
  const std::optional<std::filesystem::path> path = resolve(name);
  const auto failed = [&](OpenFailureReason reason, int error = 0) {
    last_open_failure_ = OpenFailure{std::string(name), path ? path->string() : std::string(),
                                     reason, error != 0 ? std::strerror(error) : ""};
    return kFailedPort;
  };
  if (!path)
    return failed(OpenFailureReason::NoDevice);

  int descriptor = -1;
  do {
    descriptor = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENXIO:
      case ENODEV:
        return failed(OpenFailureReason::NoDevice);
      case EACCES:
      case EPERM:
        return failed(OpenFailureReason::PermissionDenied);
      case EBUSY:
        return failed(OpenFailureReason::InUse);
      default:
        return failed(OpenFailureReason::Other, error);
    }
  }

  // A handle of 0 would read as "no port", and 1 or 2 would mix the line with the console.
  if (descriptor < kFirstFreeDescriptor) {
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    const int error = errno;
    close_descriptor(descriptor);
    if (moved < 0)
      return failed(OpenFailureReason::Other, error);
    descriptor = moved;
  }

  // TIOCEXCL does not stop root nor a second open in this process; the advisory lock does.
  if (!isatty(descriptor)) {
    close_descriptor(descriptor);
    return failed(OpenFailureReason::NotSerial);
  }
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close_descriptor(descriptor);
    return failed(OpenFailureReason::InUse);
  }
  ioctl(descriptor, TIOCEXCL);

  // Settings and modem lines are best effort: a pseudo-terminal refuses the modem-line calls.
  apply_line_settings(descriptor, baud, parity);
  set_modem_lines(descriptor, TIOCMBIS, TIOCM_RTS);
  set_modem_lines(descriptor, TIOCMBIS, TIOCM_DTR);

  open_descriptors_.insert(descriptor);
  return descriptor;
}

void PosixSerialPorts::close(PortHandle handle) {
  const int descriptor = descriptor_of(handle);
  if (descriptor < 0)
    return;
  open_descriptors_.erase(descriptor);
  hung_up_descriptors_.erase(descriptor);
  release(descriptor);
}

void PosixSerialPorts::release(int descriptor) {
  set_modem_lines(descriptor, TIOCMBIC, TIOCM_DTR);
  set_modem_lines(descriptor, TIOCMBIC, TIOCM_RTS);
  tcflush(descriptor, TCIFLUSH);
  // The exclusive flag belongs to the device, not to this descriptor: a pseudo-terminal would
  // keep it after the close.
  ioctl(descriptor, TIOCNXCL);
  flock(descriptor, LOCK_UN);
  close_descriptor(descriptor);
}

void PosixSerialPorts::purge_transmit(PortHandle handle) {
  const int descriptor = descriptor_of(handle);
  if (descriptor >= 0)
    tcflush(descriptor, TCOFLUSH);
}

void PosixSerialPorts::purge_receive(PortHandle handle) {
  const int descriptor = descriptor_of(handle);
  if (descriptor >= 0)
    tcflush(descriptor, TCIFLUSH);
}

bool PosixSerialPorts::write_byte(PortHandle handle, std::uint8_t byte) {
  const int descriptor = descriptor_of(handle);
  if (descriptor < 0)
    return false;

  const auto deadline = std::chrono::steady_clock::now() + write_timeout_;
  for (;;) {
    const ssize_t written = ::write(descriptor, &byte, 1);
    if (written == 1)
      return true;
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return false;

    const auto remaining = deadline - std::chrono::steady_clock::now();
    if (remaining <= std::chrono::steady_clock::duration::zero())
      return false;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    pollfd waiting{.fd = descriptor, .events = POLLOUT, .revents = 0};
    const int ready = poll(&waiting, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR)
      return false;
    if (ready > 0 && (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      note_hang_up(descriptor, waiting.revents);
      return false;
    }
  }
}

std::optional<std::uint8_t> PosixSerialPorts::read_byte(PortHandle handle) {
  const auto started = std::chrono::steady_clock::now();
  const int descriptor = descriptor_of(handle);

  // With VMIN and VTIME 0 a read returns 0 both when nothing waits and when the device has gone
  // away, and on a gone device poll returns at once; so a call without a byte always lasts
  // kReadWait, or a caller that reads in a loop would spin.
  const auto read_once = [descriptor]() -> std::optional<std::uint8_t> {
    std::uint8_t byte = 0;
    ssize_t count = -1;
    do {
      count = ::read(descriptor, &byte, 1);
    } while (count < 0 && errno == EINTR);
    if (count == 1)
      return byte;
    return std::nullopt;
  };

  if (descriptor >= 0) {
    if (const auto byte = read_once())
      return byte;
    pollfd waiting{.fd = descriptor, .events = POLLIN, .revents = 0};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kReadWait);
    if (poll(&waiting, 1, static_cast<int>(wait.count())) > 0) {
      note_hang_up(descriptor, waiting.revents);
      if ((waiting.revents & POLLIN) != 0) {
        if (const auto byte = read_once())
          return byte;
      }
    }
  }
  std::this_thread::sleep_until(started + kReadWait);
  return std::nullopt;
}

InputWatch PosixSerialPorts::input_watch(PortHandle handle) const {
  const int descriptor = descriptor_of(handle);
  if (descriptor < 0 || hung_up_descriptors_.contains(descriptor))
    return {.descriptor = -1, .gone = true};
  return {.descriptor = descriptor, .gone = false};
}

void PosixSerialPorts::note_hang_up(int descriptor, short poll_events) {
  // A hung-up terminal stays hung up: even a device plugged back in is a new open.
  if ((poll_events & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    hung_up_descriptors_.insert(descriptor);
}

int PosixSerialPorts::set_modem_lines(int descriptor, unsigned long request, int bits) {
  return ioctl(descriptor, request, &bits);
}

int PosixSerialPorts::descriptor_of(PortHandle handle) const {
  if (handle < kFirstFreeDescriptor || handle > INT_MAX)
    return -1;
  const int descriptor = static_cast<int>(handle);
  return open_descriptors_.contains(descriptor) ? descriptor : -1;
}

}  // namespace tablo::link
