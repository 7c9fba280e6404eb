#pragma once

#include <chrono>
#include <memory>

#include "app/program.h"
#include "controls/testing/virtual_services.h"
#include "tests/support/fake_ports.h"
#include "tests/support/program_dir.h"
#include "tools/tablo-sim/tablo_device.h"

namespace tablo::testing {

// The whole program on virtual time, in a program directory of its own, with fake ports.
// Start-up runs when the test calls start_up(), so that files can be laid out first.
struct ProgramRig {
  ProgramRig()
      : program(std::make_unique<app::Program>(services, ports, dir.path() / "tablo-uploader")) {}

  app::Program& operator*() { return *program; }
  app::Program* operator->() { return program.get(); }

  std::filesystem::path ini_file() const { return dir.path() / "Universal_tablo.ini"; }
  std::filesystem::path data_file() const { return dir.path() / "Tablo_data.tbl"; }

  // Shows the main window and lets the start-up timer run its work.
  void start_up() {
    program->main_window.show();
    services.run_for(std::chrono::milliseconds(150));
  }

  ProgramDir dir;
  controls::testing::VirtualServices services;
  FakePorts ports{services.clock()};
  std::unique_ptr<app::Program> program;
};

}  // namespace tablo::testing
