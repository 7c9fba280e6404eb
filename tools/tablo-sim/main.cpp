// The virtual tablo on a pseudo-terminal: the uploader opens the slave side (directly or through a
// link such as ports/COM5) as it would open the serial adapter of a real tablo.

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "tools/tablo-sim/tablo_device.h"

namespace {

namespace fs = std::filesystem;
using tablo::sim::Time;

// Follows the usage line, which names the command as it was started: the build calls it tablo-sim,
// the package installs it as tablo-uploader-virtual-tablo.
constexpr std::string_view kOptions =
    "A virtual tablo: plays an LED price board on a pseudo-terminal, so that the uploader can be\n"
    "tried and tested without a board. It holds ten values and the controller settings and\n"
    "answers WHO=, READ=, SEND= and SETS= as the board does, or misbehaves on request.\n"
    "\n"
    "Options:\n"
    "  --link PATH          make PATH a symbolic link to the pseudo-terminal\n"
    "  --values LIST        start holding these values instead of zeros: up to ten, separated\n"
    "                       by commas, as the data file has them (2.59,2.79,,1.5); an empty\n"
    "                       entry keeps its zero\n"
    "  --echo               repeat every command line before answering\n"
    "  --silent             take commands, never answer\n"
    "  --answer TEXT        answer every command with TEXT\n"
    "  --reply NAME:TEXT    answer the command NAME (such as SEND=) with TEXT, or not at all\n"
    "                       when TEXT is empty; may be given more than once\n"
    "  --corrupt-checksum   send READ= replies with a wrong checksum\n"
    "  --keep-values        acknowledge SEND= but keep the values held before\n"
    "  --modem-lines        send a modem clock line before every answer\n"
    "  --garbage            answer with bytes that never form a line\n"
    "  --endless-line       after a command, send characters forever without a line end\n"
    "  --no-checksum-check  accept commands whose checksum is wrong\n"
    "  --delay MS           wait MS milliseconds before each answer\n"
    "  --events MS          send an unsolicited \"EVENT n\" line every MS milliseconds\n"
    "  --baud N             pace both directions as a line at N baud (0: no pacing)\n"
    "  --identity TEXT      the answer to WHO=\n"
    "  --faults RATE        spoil each command with probability RATE (0 to 1) by one fault:\n"
    "                       no answer, a corrupted byte, a bad checksum, ERROR, a garbage line,\n"
    "                       a late answer, values not stored, or a hang-up (a new line)\n"
    "  --seed N             the seed of the fault injection (default 1)\n"
    "  --fault-delay MS     how late a late answer comes (default 3000)\n"
    "  --log FILE           append \"< line\" and \"> line\" for every line received and sent\n"
    "  --help               show this text\n"
    "\n"
    "Prints the pseudo-terminal's path on a line of its own once it is ready, then runs until\n"
    "SIGTERM or SIGINT, which remove the link.\n";

// The largest number of due bytes handed to the pseudo-terminal in one write.
constexpr std::size_t kWriteChunk = 4096;

// Set only by request_stop; run checks it once per pass of its loop, so a stop ends the loop
// between steps rather than inside one.
volatile std::sig_atomic_t stop_requested = 0;

// Installed for SIGTERM and SIGINT in main. It only raises the flag, so run returns normally and
// the destructors close the pseudo-terminal and remove the link.
void request_stop(int) {
  stop_requested = 1;
}

// Filled by parse_options. values starts with every slot empty, so unless --values is given,
// device.hold changes nothing and the tablo keeps its zeros.
struct Options {
  tablo::sim::Behaviour behaviour;
  tablo::sim::HeldValues values;
  std::optional<fs::path> link;
  std::optional<fs::path> log;
  bool help = false;
};

// Accepts decimal digits only, with no sign, no trailing text and no overflow: "250" gives 250,
// while "", "-1", "12ms" and "99999999999" give nothing.
std::optional<unsigned> parse_unsigned(std::string_view text) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return number;
}

// Any unknown option, missing argument or unparsable argument gives nothing, and main then prints
// the usage to stderr and exits with 2. A repeated option overwrites the earlier value; --reply
// entries with the same name overwrite each other.
std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    // Advances index past the argument it takes, so the loop does not read the argument again as
    // an option; at the end of argv it gives nothing.
    const auto argument = [&]() -> std::optional<std::string_view> {
      if (index + 1 >= argc)
        return std::nullopt;
      return std::string_view(argv[++index]);
    };
    const auto number = [&]() -> std::optional<unsigned> {
      const auto text = argument();
      if (!text)
        return std::nullopt;
      return parse_unsigned(*text);
    };

    if (option == "--help") {
      options.help = true;
    } else if (option == "--echo") {
      options.behaviour.echo = true;
    } else if (option == "--silent") {
      options.behaviour.silent = true;
    } else if (option == "--corrupt-checksum") {
      options.behaviour.corrupt_checksum = true;
    } else if (option == "--keep-values") {
      options.behaviour.keep_values = true;
    } else if (option == "--modem-lines") {
      options.behaviour.modem_lines = true;
    } else if (option == "--garbage") {
      options.behaviour.garbage = true;
    } else if (option == "--endless-line") {
      options.behaviour.endless_line = true;
    } else if (option == "--no-checksum-check") {
      options.behaviour.check_checksum = false;
    } else if (option == "--reply") {
      // Splits at the first colon, so TEXT may itself contain colons. "SEND=:" maps SEND= to an
      // empty answer, and the device then stays silent for SEND=. The name must keep its "=",
      // because the device looks commands up by the text up to and including "=".
      const auto text = argument();
      const auto colon = text ? text->find(':') : std::string_view::npos;
      if (colon == std::string_view::npos)
        return std::nullopt;
      options.behaviour.answers_to[std::string(text->substr(0, colon))] =
          std::string(text->substr(colon + 1));
    } else if (option == "--link" || option == "--log" || option == "--answer" ||
               option == "--identity") {
      // These four options share the fetching of one text argument; the ifs below then store it in
      // the matching field.
      const auto text = argument();
      if (!text)
        return std::nullopt;
      if (option == "--link")
        options.link = fs::path(*text);
      if (option == "--log")
        options.log = fs::path(*text);
      if (option == "--answer")
        options.behaviour.fixed_answer = std::string(*text);
      if (option == "--identity")
        options.behaviour.identity = std::string(*text);
    } else if (option == "--values") {
      const auto text = argument();
      // A missing argument and an unparsable list fail alike, since both leave values empty.
      const auto values = text ? tablo::sim::parse_held_values(*text) : std::nullopt;
      if (!values)
        return std::nullopt;
      options.values = *values;
    } else if (option == "--faults") {
      const auto text = argument();
      // -1 is outside the accepted range, so a missing argument or unparsable text fails the range
      // check below: "0.25" is kept, while "1.5" and "abc" are rejected.
      double rate = -1;
      if (text) {
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), rate);
        if (error != std::errc{} || end != text->data() + text->size())
          rate = -1;
      }
      if (rate < 0 || rate > 1)
        return std::nullopt;
      options.behaviour.fault_rate = rate;
    } else if (option == "--seed") {
      const auto value = number();
      if (!value)
        return std::nullopt;
      options.behaviour.fault_seed = *value;
    } else if (option == "--delay" || option == "--events" || option == "--baud" ||
               option == "--fault-delay") {
      // All four take an unsigned number; three are read as milliseconds and --baud as a plain
      // rate.
      const auto value = number();
      if (!value)
        return std::nullopt;
      if (option == "--delay")
        options.behaviour.delay = std::chrono::milliseconds(*value);
      if (option == "--events")
        options.behaviour.event_period = std::chrono::milliseconds(*value);
      if (option == "--baud")
        options.behaviour.baud = *value;
      if (option == "--fault-delay")
        options.behaviour.fault_delay = std::chrono::milliseconds(*value);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Reads errno, so it has to be called straight after the failing call, before anything else can
// change errno. The system_error it throws is caught in main, printed, and turned into
// EXIT_FAILURE.
[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The master side stays with the model; one slave descriptor stays open here so that the host
// closing its port does not hang up the master.
class PseudoTerminal {
 public:
  // The steps run in the order POSIX requires: open the master, grant and unlock it, and only then
  // look up and open the slave. Any failing step throws through fail.
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
      fail("posix_openpt");
    if (grantpt(master_) != 0)
      fail("grantpt");
    if (unlockpt(master_) != 0)
      fail("unlockpt");
    char name[256] = {};
    if (ptsname_r(master_, name, sizeof name) != 0)
      fail("ptsname_r");
    // Kept for printing and as the target of the link.
    slave_path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
      fail("open slave");
    // Without raw mode the slave would echo the tablo's own output back to it.
    termios settings{};
    if (tcgetattr(slave_, &settings) != 0)
      fail("tcgetattr");
    // Raw mode also turns off line editing and CR/LF translation, so the bytes of a command and
    // its CR LF pass through unchanged.
    cfmakeraw(&settings);
    if (tcsetattr(slave_, TCSANOW, &settings) != 0)
      fail("tcsetattr");
    // With a non-blocking master, a write into a full pseudo-terminal buffer returns EAGAIN
    // instead of stalling the loop in run, and a read with nothing waiting returns at once.
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
      fail("fcntl");
  }
  // Closing the master hangs up the host's open slave. run relies on this when it resets line_end
  // for a hang-up fault.
  ~PseudoTerminal() {
    if (slave_ >= 0)
      ::close(slave_);
    if (master_ >= 0)
      ::close(master_);
  }
  // The object owns two descriptors, so it cannot be copied. run keeps it in an optional so that
  // it can be destroyed and built again.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

// Lines on the wire as text, one per line, flushed at once so that a test can read them while the
// tablo runs.
class WireLog {
 public:
  // Append mode lets several runs share one log file. A file that cannot be opened throws, so
  // file_ is never null after construction.
  explicit WireLog(const fs::path& path) : file_(std::fopen(path.c_str(), "a")) {
    if (file_ == nullptr)
      fail("open log");
  }
  ~WireLog() { std::fclose(file_); }
  WireLog(const WireLog&) = delete;
  WireLog& operator=(const WireLog&) = delete;

  // The device's received lines arrive here already stripped of CR LF.
  void received(std::string_view line) { write('<', line); }

  // Called once for each byte the pseudo-terminal accepted. Bytes collect until CR LF ends a line,
  // and that line is then logged without its CR LF. An unfinished line is not logged until it
  // ends.
  void sent(char byte) {
    outgoing_.push_back(byte);
    if (outgoing_.ends_with("\r\n")) {
      outgoing_.resize(outgoing_.size() - 2);
      write('>', outgoing_);
      outgoing_.clear();
    } else if (outgoing_.size() > kLongestLine) {
      // An endless line must not grow without bound; what it says is of no interest.
      outgoing_.erase(0, outgoing_.size() - kLongestLine);
    }
  }

 private:
  static constexpr std::size_t kLongestLine = 4096;

  // Writes "< " or "> " and the line, with control bytes, bytes from 0x7f upward and the backslash
  // itself written as \xNN. Byte 0x01 becomes \x01 and a backslash becomes \x5c, so every entry
  // stays on one log line and reads back unambiguously.
  void write(char direction, std::string_view line) {
    std::string text{direction, ' '};
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7f || c == '\\') {
        // "\xNN" plus its terminating null needs five bytes; eight leaves room.
        char escaped[8] = {};
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        text += escaped;
      } else {
        text.push_back(c);
      }
    }
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

  std::FILE* file_ = nullptr;
  std::string outgoing_;
};

// Turns an absolute due time into the relative timeout that ppoll takes; a time already past
// becomes zero, so ppoll returns at once. Due 2.5 s at now 1.2 s waits 1.3 s, which gives {1,
// 300000000}, because Time counts nanoseconds.
timespec until(Time due, Time now) {
  const auto wait = std::max(due - now, Time{0});
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((wait - seconds).count())};
}

// PATH -> the slave for as long as the tablo runs.
class SlaveLink {
 public:
  // Replaces an existing symbolic link but not any other file. If PATH is a regular file,
  // create_symlink throws, and main reports the error.
  SlaveLink(fs::path link, std::string target)
      : link_(std::move(link)), target_(std::move(target)) {
    if (fs::is_symlink(link_))
      fs::remove(link_);
    // A fresh program folder has no ports/ folder yet.
    if (link_.has_parent_path())
      fs::create_directories(link_.parent_path());
    fs::create_symlink(target_, link_);
  }
  // Uses the error_code overloads, so the destructor cannot throw even when the link has already
  // gone.
  ~SlaveLink() {
    std::error_code ignored;
    // Another tablo may have taken the name over since.
    if (fs::is_symlink(link_, ignored) && fs::read_symlink(link_, ignored) == target_) {
      fs::remove(link_, ignored);
    }
  }
  SlaveLink(const SlaveLink&) = delete;
  SlaveLink& operator=(const SlaveLink&) = delete;

 private:
  fs::path link_;
  std::string target_;
};

// kOptions is a string literal, so data() is null-terminated and can be given to %s.
void print_usage(std::FILE* stream, const std::string& name) {
  std::fprintf(stream, "Usage: %s [options]\n%s", name.c_str(), kOptions.data());
}

// Builds the pseudo-terminal, the log and the link, in that order, and prints the slave path. It
// then loops: pull due bytes from the device, write them, wait with ppoll for input, writability
// or the next due time, and feed what the host wrote back into the device.
int run(const Options& options, const sigset_t& wait_mask, const std::string& name) {
  // Held in an optional so that a hang-up can destroy it and build a fresh one in place.
  std::optional<PseudoTerminal> line_end;
  line_end.emplace();
  std::optional<WireLog> log;
  if (options.log)
    log.emplace(*options.log);
  std::optional<SlaveLink> link;
  if (options.link)
    link.emplace(*options.link, line_end->slave_path());

  // Printed only after the link exists, so a reader that waits for this line can open either the
  // path or the link.
  std::printf("%s\n", line_end->slave_path().c_str());
  std::fflush(stdout);

  tablo::sim::TabloDevice device(options.behaviour);
  device.hold(options.values);
  // The device counts time from here, so its Time values start near zero.
  const auto origin = std::chrono::steady_clock::now();
  const auto now = [origin] {
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now() - origin);
  };

  std::string unwritten;  // due bytes the pseudo-terminal has not taken yet
  std::size_t logged_lines = 0;
  int status = EXIT_SUCCESS;
  while (stop_requested == 0) {
    // New bytes are fetched only once the previous batch is fully written, which keeps the order
    // and holds at most kWriteChunk bytes. One moment is used for the whole batch; without pacing
    // an endless line is always due, so the chunk limit is what ends the batch.
    if (unwritten.empty()) {
      const Time moment = now();
      while (unwritten.size() < kWriteChunk) {
        const auto byte = device.next_byte(moment);
        if (!byte)
          break;
        unwritten.push_back(static_cast<char>(*byte));
      }
    }
    if (!unwritten.empty()) {
      // A partial write leaves the rest in unwritten. EAGAIN means the buffer is full; POLLOUT
      // below then waits until it has room.
      const ssize_t written = ::write(line_end->master(), unwritten.data(), unwritten.size());
      if (written > 0) {
        // Only the bytes the pseudo-terminal actually accepted are logged.
        if (log) {
          for (ssize_t index = 0; index < written; ++index)
            log->sent(unwritten[index]);
        }
        unwritten.erase(0, static_cast<std::size_t>(written));
      } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        std::fprintf(stderr, "%s: write: %s\n", name.c_str(), std::strerror(errno));
        status = EXIT_FAILURE;
        break;
      }
    }

    // Input is always watched; output is watched only while bytes are waiting, otherwise ppoll
    // would return at once.
    pollfd watched{line_end->master(), POLLIN, 0};
    timespec timeout{};
    const timespec* wait = nullptr;  // nothing due: sleep until the host writes
    if (!unwritten.empty()) {
      watched.events |= POLLOUT;
    } else if (const auto due = device.next_due()) {
      timeout = until(*due, now());
      wait = &timeout;
    }
    // SIGTERM and SIGINT are blocked except during this call, because wait_mask unblocks them. A
    // stop therefore shows up as EINTR here, and the continue leads back to the stop_requested
    // check.
    const int ready = ppoll(&watched, 1, wait, &wait_mask);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      std::fprintf(stderr, "%s: ppoll: %s\n", name.c_str(), std::strerror(errno));
      status = EXIT_FAILURE;
      break;
    }
    if ((watched.revents & POLLIN) != 0) {
      char buffer[4096];
      // A read of zero or less, such as EAGAIN, passes nothing to the device.
      const ssize_t count = ::read(line_end->master(), buffer, sizeof buffer);
      if (count > 0) {
        // Every byte of the read is stamped with one time, and with pacing the device spreads them
        // one byte time apart from there.
        device.receive(std::string_view(buffer, static_cast<std::size_t>(count)), now());
      }
      if (log) {
        // logged_lines tracks how many of the device's lines are already in the log across reads;
        // this code never clears the device's list.
        const auto& lines = device.received_lines();
        for (; logged_lines < lines.size(); ++logged_lines)
          log->received(lines[logged_lines]);
      }
      // The order matters. The link goes first, while it still points at the old slave and its
      // destructor therefore removes it. Then the old pseudo-terminal closes, which hangs the host
      // up. Pending bytes are dropped both here and in the device, and a new pseudo-terminal and
      // link follow. The new slave path is not printed; only the link follows it.
      if (device.take_hang_up()) {
        // As an adapter pulled out and plugged in again: the host's open port hangs up, and the
        // name leads to a new line.
        link.reset();
        line_end.reset();
        unwritten.clear();
        device.drop_output();
        line_end.emplace();
        if (options.link)
          link.emplace(*options.link, line_end->slave_path());
      }
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name =
      argc > 0 ? fs::path(argv[0]).filename().string() : std::string("tablo-sim");
  const auto options = parse_options(argc, argv);
  if (!options) {
    print_usage(stderr, name);
    return 2;
  }
  if (options->help) {
    print_usage(stdout, name);
    return EXIT_SUCCESS;
  }

  // The stop signals are taken only while waiting, so a stop never lands half-way through a write
  // and the link is always removed.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigset_t wait_mask;
  // The previous mask is saved into wait_mask and the two stop signals are removed from it, so
  // ppoll later waits with them unblocked while they stay blocked everywhere else.
  sigprocmask(SIG_BLOCK, &stop_signals, &wait_mask);
  sigdelset(&wait_mask, SIGTERM);
  sigdelset(&wait_mask, SIGINT);
  // No SA_RESTART is set, so the signal interrupts ppoll with EINTR.
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A write to a closed pipe, such as stdout, then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    // Errors in building the pseudo-terminal, the log or the link, including filesystem errors,
    // end here with a message and EXIT_FAILURE.
    return run(*options, wait_mask, name);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
    return EXIT_FAILURE;
  }
}
