#pragma once

#include <chrono>
#include <vector>

#include "controls/controls.h"
#include "controls/services.h"
#include "controls/testing/virtual_services.h"
#include "link/transaction.h"

namespace tablo::testing {

// The controls a transaction drives, wired as the windows wire them: on virtual time, or on any
// other services such as the real Qt ones.
struct LinkRig {
  LinkRig(link::SerialPorts& ports, controls::Services& services)
      : services(services), link(ports, handle, settings, controls(), services) {
    progress.set_range(0, 1000);
    settings_status.set_panels({{}});
    auto_status.set_panels({{}});
    checksums.set_checked(true);
    timeout_timer.on_tick = [this] {
      ++ticks;
      progress_after_tick.push_back(progress.position());
      link.timeout_tick();
    };
  }

  link::TransactionControls controls() {
    return {progress,        timeout_timer, auto_load_timer, event_timer, protocol_log,
            settings_status, auto_status,   checksums,       one_way,     auto_load};
  }

  link::ReplyOutcome run(std::string command) {
    link.command_text = std::move(command);
    link.run_command();
    return link.outcome;
  }

  static link::ReplyOutcome only(bool link::ReplyOutcome::*flag) {
    link::ReplyOutcome outcome;
    outcome.*flag = true;
    return outcome;
  }

  controls::Services& services;
  link::PortHandle handle = link::kNoPort;
  link::LinkSettings settings;
  controls::ProgressBar progress{nullptr};
  controls::Timer timeout_timer{services, std::chrono::milliseconds(10), false};
  controls::Timer auto_load_timer{services, std::chrono::milliseconds(1000), false};
  controls::Timer event_timer{services, std::chrono::milliseconds(1000), true};
  controls::Memo protocol_log{nullptr};
  controls::StatusBar settings_status{nullptr};
  controls::StatusBar auto_status{nullptr};
  controls::CheckBox checksums{nullptr};
  controls::CheckBox one_way{nullptr};
  controls::CheckBox auto_load{nullptr};
  link::CommandLink link;
  int ticks = 0;
  std::vector<int> progress_after_tick;
};

}  // namespace tablo::testing
