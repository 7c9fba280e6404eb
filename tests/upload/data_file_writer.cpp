// Saves the data file of a program in the folder argv[1] over and over, with the values of
// data_file_writer_values.h for the run number argv[2], until it is killed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/program.h"
#include "controls/testing/virtual_services.h"
#include "tests/support/fake_ports.h"
#include "tests/upload/data_file_writer_values.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: data_file_writer FOLDER RUN\n");
    return 2;
  }
  const auto run = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  tablo::controls::testing::VirtualServices services;
  tablo::testing::FakePorts ports{services.clock()};
  tablo::app::Program program(services, ports, std::filesystem::path(argv[1]) / "tablo-uploader");
  tablo::app::MainWindow& main_window = program.main_window;
  main_window.starting_up = false;
  for (std::uint32_t round = 0;; ++round) {
    for (int slot = 1; slot <= tablo::testing::kWrittenSlots; ++slot)
      main_window.value_fields[slot] = tablo::testing::written_value(run, round, slot);
    main_window.save_data_file();
  }
}
