#include "link/transaction.h"

#include <string_view>

namespace tablo::link {

namespace {

bool starts_with_at(std::string_view text, std::size_t position, std::string_view prefix) {
  return text.size() >= position + prefix.size() && text.substr(position, prefix.size()) == prefix;
}

}  // namespace

CommandLink::CommandLink(SerialPorts& ports, PortHandle& port_handle, const LinkSettings& settings,
                         TransactionControls controls, controls::Services& services)
    : ports_(ports),
      port_handle_(port_handle),
      settings_(settings),
      controls_(controls),
      services_(services) {}

void CommandLink::run_command() {
  if (running_)
    return;
  running_ = true;
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};
  controls_.event_timer.set_enabled(false);
  controls_.auto_load_timer.set_enabled(false);

  frame_command(command_text, controls_.checksum_switch.checked());

  const int attempts =
      settings_.attempts < kMinimumAttempts ? kMinimumAttempts : settings_.attempts;
  const int timeout_ms =
      settings_.timeout_ms <= 0 ? static_cast<int>(kSmallestTimeout.count()) : settings_.timeout_ms;
  int remaining = attempts;
  do {
    --remaining;
    attempt_timeout_ms_ = timeout_ms;
    outcome.clear();
    reply_line.clear();
    line.reset();
    controls_.progress.set_position(0);
    controls_.settings_status.set_panel_text(0, command_text);
    controls_.auto_status.set_panel_text(0, command_text);
    if (abandoned_) {
      outcome.timed_out = true;
      break;
    }
    write_command();
    receive_reply();
  } while ((outcome.timed_out || outcome.data_error) && remaining != 0 && !abandoned_);

  if (controls_.auto_load_switch.checked())
    controls_.auto_load_timer.set_enabled(true);
  controls_.event_timer.set_enabled(true);
}

void CommandLink::write_command() {
  ports_.purge_transmit(port_handle_);
  ports_.purge_receive(port_handle_);
  for (char c : command_text)
    ports_.write_byte(port_handle_, static_cast<std::uint8_t>(c));
}

void CommandLink::receive_reply() {
  if (controls_.one_way_switch.checked()) {
    outcome.acknowledged = true;
    return;
  }
  elapsed_ms_ = 0;
  modem_marker_ = false;
  controls_.timeout_timer.set_enabled(true);

  // The command has only just gone out: where the port can be slept on, the first step is a sleep.
  const InputWatch watch = ports_.input_watch(port_handle_);
  bool input_may_wait = watch.descriptor < 0 && !watch.gone;
  do {
    if (input_may_wait) {
      if (auto byte = ports_.read_byte(port_handle_))
        take_byte(*byte);
    }
    // Bytes already received are taken first: a reply may have come just before a hang-up.
    if (!outcome.any() && (abandoned_ || line_gone())) {
      end_unanswered();
      break;
    }
    // Once the reply is complete nothing is worth sleeping for.
    if (outcome.any()) {
      services_.process_events();
    } else {
      input_may_wait = wait_for_input();
    }
  } while (!outcome.any());
}

bool CommandLink::line_gone() const {
  return ports_.input_watch(port_handle_).gone;
}

void CommandLink::end_unanswered() {
  controls_.timeout_timer.set_enabled(false);
  outcome.timed_out = true;
}

void CommandLink::take_byte(std::uint8_t byte) {
  if (!line.push(byte))
    return;
  const std::string_view echo =
      std::string_view(command_text)
          .substr(0, command_text.size() >= 2 ? command_text.size() - 2 : 0);
  if (line.line() != echo)
    reply_line = line.line();
  controls_.protocol_log.add_line(line.line());
  line.clear_line();
  classify_reply();
}

bool CommandLink::wait_for_input() {
  const InputWatch watch = ports_.input_watch(port_handle_);
  // Nothing can come from a gone port: a message, such as the time-out timer's tick, ends the
  // sleep.
  if (watch.gone)
    return services_.wait_for_input(-1);
  if (watch.descriptor < 0) {
    services_.process_events();
    return true;
  }
  return services_.wait_for_input(watch.descriptor);
}

void CommandLink::classify_reply() {
  const std::string_view reply = reply_line;
  if (starts_with_at(reply, 0, "READ")) {
    outcome.data_reply = true;
    controls_.timeout_timer.set_enabled(false);
  }
  // A modem's clock reply or the echo of its message-list command: a later "OK" is the modem's.
  if (starts_with_at(reply, 1, "CCLK") || starts_with_at(reply, 3, "CMGL"))
    modem_marker_ = true;
  if (reply == "OK" && !modem_marker_) {
    outcome.acknowledged = true;
    controls_.timeout_timer.set_enabled(false);
  }
  if (starts_with_at(reply, 0, "Roror Eviro") && !modem_marker_) {
    outcome.identified = true;
    controls_.timeout_timer.set_enabled(false);
    controls_.progress.set_position(kProgressMaximum);
  }
  if (reply == "ERROR") {
    outcome.data_error = true;
    controls_.timeout_timer.set_enabled(false);
  }
}

void CommandLink::timeout_tick() {
  const int interval_ms = static_cast<int>(controls_.timeout_timer.interval().count());
  elapsed_ms_ += interval_ms;
  if (controls_.progress.position() < kProgressGrowthLimit && attempt_timeout_ms_ > 0) {
    const long long step =
        round_half_even(static_cast<long long>(interval_ms) * 1000, attempt_timeout_ms_);
    controls_.progress.set_position(controls_.progress.position() + static_cast<int>(5 * step));
  }
  if (elapsed_ms_ > attempt_timeout_ms_) {
    controls_.timeout_timer.set_enabled(false);
    outcome.timed_out = true;
  }
}

}  // namespace tablo::link
