// Rates without a B-constant (14400, 28800, ...) need the kernel's termios2, whose header
// cannot share a translation unit with <termios.h>; hence this file of its own.

#include <cstdint>

#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

namespace tablo::link::detail {

bool apply_custom_baud(int descriptor, std::uint32_t baud) {
#if defined(__linux__) && defined(BOTHER) && defined(TCGETS2)
  struct termios2 settings {};
  if (ioctl(descriptor, TCGETS2, &settings) != 0)
    return false;
  // Input speed bits cleared: the input then follows the output rate.
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER;
  settings.c_ispeed = baud;
  settings.c_ospeed = baud;
  return ioctl(descriptor, TCSETS2, &settings) == 0;
#else
  (void)descriptor;
  (void)baud;
  return false;
#endif
}

}  // namespace tablo::link::detail
