// The line settings as the port builds them, bit by bit: a pseudo-terminal cannot show them all,
// since it forces 8 data bits and clears the parity enable bit whatever it is given.

#include <termios.h>

#include <gtest/gtest.h>

#include "link/posix/posix_serial_ports.h"

namespace tablo::link {
namespace {

// Settings as a previous user of the port may have left them: everything switched on.
termios everything_on() {
  termios settings{};
  settings.c_iflag = ~tcflag_t{0};
  settings.c_oflag = ~tcflag_t{0};
  settings.c_cflag = ~tcflag_t{0} & ~CBAUD;
  settings.c_lflag = ~tcflag_t{0};
  settings.c_cc[VMIN] = 5;
  settings.c_cc[VTIME] = 9;
  return settings;
}

TEST(LineSettingsTest, EachParityGetsItsOwnBitsOnAnEightBitOneStopLine) {
  struct Case {
    Parity parity;
    tcflag_t bits;
  };
  const Case cases[] = {
      {Parity::None, 0},
      {Parity::Odd, PARENB | PARODD},
      {Parity::Even, PARENB},
      {Parity::Mark, PARENB | PARODD | CMSPAR},
      {Parity::Space, PARENB | CMSPAR},
  };
  for (const Case& c : cases) {
    termios settings = everything_on();
    make_raw_line(settings, c.parity);
    SCOPED_TRACE(static_cast<int>(c.parity));
    EXPECT_EQ(settings.c_cflag & (PARENB | PARODD | CMSPAR), c.bits);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  }
}

TEST(LineSettingsTest, NothingIsTranslatedCheckedOrHeldBack) {
  termios settings = everything_on();
  make_raw_line(settings, Parity::Even);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL | INLCR | IGNCR |
                                PARMRK | BRKINT | IGNBRK),
            0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(settings.c_cc[VMIN], 0);
  EXPECT_EQ(settings.c_cc[VTIME], 0);
}

}  // namespace
}  // namespace tablo::link
