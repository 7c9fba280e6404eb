#include "app/program.h"

#include <system_error>

namespace tablo::app {

Program::Program(controls::Services& services, link::SerialPorts& ports,
                 std::filesystem::path executable)
    : Program(services, ports, executable, executable.parent_path()) {}

Program::Program(controls::Services& services, link::SerialPorts& ports,
                 std::filesystem::path executable, std::filesystem::path program_dir)
    : services(services),
      ports(ports),
      executable(std::move(executable)),
      program_dir(std::move(program_dir)),
      Form1(*this),
      Form2(*this),
      Form11({[this] { return Form1.Exchange_Running(); },
              [this](int slot, const std::string& text) { Form1.Set_Slot_Text(slot, text, false); },
              [this] { Form1.Begin_Test_Mode(); }, [this] { Form1.End_Test_Mode(); },
              [this] { Form1.Send_Data(); }, Form1.StatusBar1}),
      Form12({Form2.SpinEdit10, Form1.Settings_Loading, [this] { Form1.FormResize(); }}),
      Form13(*this),
      Link(ports, Form1.Port_Handle, Form1.Link_Settings,
           {Form1.ProgressBar1, Form1.Timer2, Form1.Timer1, Form1.Timer5, Form2.Memo3,
            Form2.TntStatusBar1, Form13.TntStatusBar1, Form2.CheckBox3, Form2.CheckBox5,
            Form2.Auto_Load_Chb},
           services) {
  Form1.Timer2.on_tick = [this] { Link.Timeout_Tick(); };
  // The first layout pass, as the window first gets its size on the screen.
  Form1.FormResize();
}

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace tablo::app
