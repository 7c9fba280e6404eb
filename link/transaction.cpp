/*
 * CommandLink runs one command over the serial line as a series of attempts. Each attempt purges
 * the port and writes the framed command byte by byte. It then feeds incoming bytes to the line
 * assembler until classify_reply sets an outcome, or until timeout_tick, driven by the waiter's
 * ticks, passes the time-out. run retries only on a time-out or a data error, up to the attempt
 * count. The observer hears each start, attempt, line, progress change and end. The outcome,
 * elapsed time, progress and modem marker are shared state that is reset for each attempt.
 */
#include "link/transaction.h"

#include <algorithm>
#include <utility>

namespace tablo::link {

namespace {

// The length is checked first, so a short text gives false rather than reaching past its end.
bool starts_with_at(std::string_view text, std::size_t position, std::string_view prefix) {
  return text.size() >= position + prefix.size() && text.substr(position, prefix.size()) == prefix;
}

}  // namespace

CommandLink::CommandLink(SerialPorts& ports, PortHandle& port_handle, const LinkSettings& settings,
                         TransactionWaiter& waiter, TransactionObserver& observer)
    : ports_(ports),
      port_handle_(port_handle),
      settings_(settings),
      waiter_(waiter),
      observer_(observer) {}

CommandResult CommandLink::run(std::string command, CommandOptions options) {
  // A nested call while a transaction runs returns a default result and leaves the port alone.
  if (running_)
    return {};
  running_ = true;
  // The guard clears running_ on every way out of run, an exception included.
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};
  observer_.transaction_started();

  command_ = std::move(command);
  options_ = options;
  frame_command(command_, options_.checksums);

  // Settings below the minimum are raised, and a time-out of zero or less becomes
  // kSmallestTimeout.
  const int attempts =
      settings_.attempts < kMinimumAttempts ? kMinimumAttempts : settings_.attempts;
  const int timeout_ms =
      settings_.timeout_ms <= 0 ? static_cast<int>(kSmallestTimeout.count()) : settings_.timeout_ms;
  int attempt = 0;
  do {
    ++attempt;
    attempt_timeout_ms_ = timeout_ms;
    outcome_.reset();
    reply_line_.clear();
    line.reset();
    set_progress(0);
    observer_.attempt_started(attempt, command_);
    // An abandoned transaction still reports the attempt to the observer but writes nothing and
    // ends as timed out.
    if (abandoned_) {
      outcome_ = ReplyOutcome::TimedOut;
      break;
    }
    write_command();
    receive_reply();
  } while ((outcome_ == ReplyOutcome::TimedOut || outcome_ == ReplyOutcome::DataError) &&
           attempt < attempts && !abandoned_);

  observer_.transaction_ended();
  // Every path out of the loop has set an outcome, either here or in receive_reply.
  return {*outcome_, reply_line_};
}

void CommandLink::write_command() {
  // Both buffers are emptied first so that bytes left from an earlier attempt cannot be read as
  // this reply. A failed byte write is not checked.
  ports_.purge_transmit(port_handle_);
  ports_.purge_receive(port_handle_);
  for (char c : command_)
    ports_.write_byte(port_handle_, static_cast<std::uint8_t>(c));
}

void CommandLink::receive_reply() {
  // A one-way command counts as acknowledged without waiting for anything.
  if (options_.one_way) {
    outcome_ = ReplyOutcome::Acknowledged;
    return;
  }
  elapsed_ms_ = 0;
  modem_marker_ = false;
  // Ticking lets timeout_tick advance elapsed_ms_; end_attempt stops it.
  waiter_.set_ticking(true);

  // The command has only just gone out: where the port can be slept on, the first step is a sleep.
  const InputWatch watch = ports_.input_watch(port_handle_);
  // Only a port with no descriptor and a line that is not gone reads at once; otherwise the first
  // step is a wait.
  bool input_may_wait = watch.descriptor < 0 && !watch.gone;
  do {
    if (input_may_wait) {
      if (auto byte = ports_.read_byte(port_handle_))
        take_byte(*byte);
    }
    // Bytes already received are taken first: a reply may have come just before a hang-up.
    if (!outcome_ && (abandoned_ || line_gone())) {
      // A hang-up or an abandonment counts as a time-out, which run retries unless abandoned.
      end_attempt(ReplyOutcome::TimedOut);
      break;
    }
    // Once the reply is complete nothing is worth sleeping for.
    if (outcome_) {
      waiter_.process_events();
    } else {
      // The returned flag decides whether the next round reads a byte.
      input_may_wait = wait_for_input();
    }
  } while (!outcome_);
}

bool CommandLink::line_gone() const {
  return ports_.input_watch(port_handle_).gone;
}

void CommandLink::end_attempt(ReplyOutcome outcome) {
  waiter_.set_ticking(false);
  outcome_ = outcome;
}

void CommandLink::set_progress(int position) {
  // As a progress bar of that range holds it.
  progress_ = std::clamp(position, 0, kProgressMaximum);
  observer_.progress_changed(progress_);
}

void CommandLink::take_byte(std::uint8_t byte) {
  // push returns true only when a whole line has been assembled.
  if (!line.push(byte))
    return;
  // The echo is the framed command without its last two characters. A line equal to it is still
  // shown to the observer but does not replace reply_line_, so classify_reply sees the previous
  // line again.
  const std::string_view echo =
      std::string_view(command_).substr(0, command_.size() >= 2 ? command_.size() - 2 : 0);
  if (line.line() != echo)
    reply_line_ = line.line();
  observer_.line_received(line.line());
  line.clear_line();
  classify_reply();
}

bool CommandLink::wait_for_input() {
  const InputWatch watch = ports_.input_watch(port_handle_);
  // Nothing can come from a gone port: a message, such as the time-out tick, ends the sleep.
  if (watch.gone)
    return waiter_.wait_for_input(-1);
  if (watch.descriptor < 0) {
    // With no descriptor the reader falls back to one pass of events and a read, whose own short
    // wait keeps the loop from spinning.
    waiter_.process_events();
    return true;
  }
  return waiter_.wait_for_input(watch.descriptor);
}

void CommandLink::classify_reply() {
  const std::string_view reply = reply_line_;
  // Once a clock reply or a message-list echo sets the marker, a later "OK" or identification in
  // the same attempt is ignored. "ERROR" ends the attempt regardless.
  if (starts_with_at(reply, 0, "READ"))
    end_attempt(ReplyOutcome::DataReply);
  // A modem's clock reply or the echo of its message-list command: a later "OK" is the modem's.
  if (starts_with_at(reply, 1, "CCLK") || starts_with_at(reply, 3, "CMGL"))
    modem_marker_ = true;
  if (reply == "OK" && !modem_marker_)
    end_attempt(ReplyOutcome::Acknowledged);
  if (starts_with_at(reply, 0, "Roror Eviro") && !modem_marker_) {
    end_attempt(ReplyOutcome::Identified);
    set_progress(kProgressMaximum);
  }
  if (reply == "ERROR")
    end_attempt(ReplyOutcome::DataError);
}

void CommandLink::timeout_tick() {
  // Each tick adds its interval to the elapsed time and grows progress by five times its share of
  // the time-out in thousandths. A 100 ms tick with a 2000 ms time-out adds 5 × 50 = 250, until
  // progress reaches kProgressGrowthLimit.
  const int interval_ms = static_cast<int>(waiter_.tick_interval().count());
  elapsed_ms_ += interval_ms;
  if (progress_ < kProgressGrowthLimit && attempt_timeout_ms_ > 0) {
    const long long step =
        round_half_even(static_cast<long long>(interval_ms) * 1000, attempt_timeout_ms_);
    set_progress(progress_ + static_cast<int>(5 * step));
  }
  // The comparison is strict, so with 100 ms ticks and a 2000 ms time-out the attempt ends at the
  // 21st tick, at 2100 ms.
  if (elapsed_ms_ > attempt_timeout_ms_)
    end_attempt(ReplyOutcome::TimedOut);
}

}  // namespace tablo::link
