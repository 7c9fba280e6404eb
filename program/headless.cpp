#include "program/headless.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "app/data_file.h"
#include "app/program.h"
#include "app/program_dir.h"
#include "app/status_echo.h"
#include "base/atomic_file.h"
#include "link/posix/posix_serial_ports.h"
#include "link/read_back.h"
#include "link/value_slots.h"
#include "program/headless_services.h"
#include "program/json_writer.h"

namespace tablo::app {

const char* const kUsage =
    "usage: tablo-uploader [--dir DIR]                  open the window\n"
    "       tablo-uploader --send [FILE] [options]      upload the ten values of FILE (default:\n"
    "                                                   the data file) and verify them\n"
    "       tablo-uploader --read [options]             read the tablo: the ten values and the\n"
    "                                                   controller settings\n"
    "options:\n"
    "  --port COMn|PATH  the port (default: the configured one, then discovery from COM3)\n"
    "  --dir DIR         the program directory\n"
    "  --json            the result as one JSON object on standard output\n"
    "exit codes: 0 done (written and verified, or read), 2 usage or file error, 3 no tablo found\n"
    "or the port cannot be opened, 4 connection error, 5 data error\n";

CommandLine Parse_Command_Line(const std::vector<std::string>& arguments) {
  CommandLine command;
  if (!arguments.empty())
    command.toolkit_arguments.push_back(arguments.front());
  bool send = false;
  bool read = false;
  bool port_given = false;
  const auto fail = [&command](std::string error) {
    if (command.error.empty())
      command.error = std::move(error);
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto operand = [&](const char* option) -> std::string {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        fail(std::string(option) + " needs a value");
        return {};
      }
      return arguments[++i];
    };
    if (argument == "--send") {
      send = true;
      if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--"))
        command.file = arguments[++i];
    } else if (argument == "--read") {
      read = true;
    } else if (argument == "--port") {
      command.port = operand("--port");
      port_given = true;
    } else if (argument == "--dir") {
      command.dir = operand("--dir");
    } else if (argument == "--json") {
      command.json = true;
    } else if (argument == "--help" || argument == "-h") {
      command.mode = CommandLine::Mode::Help;
    } else if (argument.starts_with("--")) {
      fail("unknown option " + argument);
    } else {
      // The toolkit's own options (such as -platform) belong to the window.
      command.toolkit_arguments.push_back(argument);
    }
  }
  if (command.mode == CommandLine::Mode::Help)
    return command;
  if (send && read)
    fail("--send and --read exclude each other");
  if (send)
    command.mode = CommandLine::Mode::Send;
  else if (read)
    command.mode = CommandLine::Mode::Read;
  if (command.mode == CommandLine::Mode::Window) {
    if (port_given || command.json)
      fail("--port and --json go with --send or --read");
  } else if (command.toolkit_arguments.size() > 1) {
    fail("unexpected argument " + command.toolkit_arguments[1]);
  }
  return command;
}

int Exit_Code_For_Status(std::string_view status, std::string_view success) {
  if (status == success)
    return kExitOk;
  if (status == "No transport device")
    return kExitNoTablo;
  if (status.starts_with("Connection error"))
    return kExitConnection;
  return kExitDataError;
}

namespace {

// What a run found out, for the report.
struct Result {
  int exit_code = kExitOk;
  std::string status;
  std::string port;
  std::string error;  // why the run failed, in one sentence
  std::vector<std::string> sent;
  std::vector<std::string> values;  // what the tablo holds
  std::optional<link::ControllerFields> controller;
  std::vector<std::string> messages;  // what windows and boxes would have shown
};

std::vector<std::pair<const char*, std::optional<int>>> controller_members(
    const link::ControllerFields& c) {
  return {{"brightness_mode", c.brightness_mode},
          {"back_light_mode", c.back_light_mode},
          {"flash", c.flash},
          {"morning_minutes", c.morning_minutes},
          {"evening_minutes", c.evening_minutes},
          {"morning_correction", c.morning_correction},
          {"evening_correction", c.evening_correction},
          {"morning_brightness", c.morning_brightness},
          {"evening_brightness", c.evening_brightness},
          {"off_minutes", c.off_minutes},
          {"on_minutes", c.on_minutes},
          {"off_correction", c.off_correction},
          {"on_correction", c.on_correction},
          {"timer_used", c.timer_used},
          {"temperature_used", c.temperature_used},
          {"time_temp_section", c.time_temp_section},
          {"enable_events", c.enable_events},
          {"inverse", c.inverse},
          {"modem_used", c.modem_used}};
}

void print_text(const CommandLine& command, const Result& result) {
  if (!result.port.empty())
    std::printf("port: %s\n", result.port.c_str());
  for (std::size_t i = 0; i < result.sent.size(); ++i)
    std::printf("sent %zu: %s\n", i + 1, result.sent[i].c_str());
  if (command.mode == CommandLine::Mode::Read || result.exit_code != kExitOk) {
    for (std::size_t i = 0; i < result.values.size(); ++i)
      std::printf("value %zu: %s\n", i + 1, result.values[i].c_str());
  }
  if (result.controller) {
    for (const auto& [name, field] : controller_members(*result.controller)) {
      if (field)
        std::printf("%s: %d\n", name, *field);
      else
        std::printf("%s: -\n", name);
    }
  }
  if (!result.status.empty())
    std::printf("status: %s\n", result.status.c_str());
  std::printf("%s\n",
              result.exit_code == kExitOk
                  ? (command.mode == CommandLine::Mode::Send ? "written and verified" : "read")
                  : "failed");
  if (!result.error.empty())
    std::fprintf(stderr, "tablo-uploader: %s\n", result.error.c_str());
}

void print_json(const Result& result) {
  JsonWriter json;
  json.begin_object();
  json.key("ok").value(result.exit_code == kExitOk);
  json.key("exit_code").value(result.exit_code);
  json.key("status").value(result.status);
  json.key("port").value(result.port);
  if (!result.error.empty())
    json.key("error").value(result.error);
  json.key("sent").begin_array();
  for (const std::string& value : result.sent)
    json.value(value);
  json.end_array();
  json.key("values").begin_array();
  for (const std::string& value : result.values)
    json.value(value);
  json.end_array();
  json.key("controller");
  if (result.controller) {
    json.begin_object();
    for (const auto& [name, field] : controller_members(*result.controller)) {
      json.key(name);
      if (field)
        json.value(*field);
      else
        json.null();
    }
    json.end_object();
  } else {
    json.null();
  }
  json.key("messages").begin_array();
  for (const std::string& message : result.messages)
    json.value(message);
  json.end_array();
  json.end_object();
  std::printf("%s\n", json.text().c_str());
  if (!result.error.empty())
    std::fprintf(stderr, "tablo-uploader: %s\n", result.error.c_str());
}

// The ten values of a file with the data file's lines, or an error naming the bad line.
std::optional<DataFileLines> Read_Values_File(const std::filesystem::path& file,
                                              std::string& error) {
  std::error_code failure;
  if (!std::filesystem::is_regular_file(file, failure)) {
    error = "no data file " + file.string();
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  if (!in.good() && !in.eof()) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  DataFileLines lines = Read_Data_File_Lines(contents.str());
  if (!lines.damaged.empty()) {
    const int line = lines.damaged.front();
    error = "line " + std::to_string(line) + " of " + file.string() + " is not a number: '" +
            lines.lines[static_cast<std::size_t>(line - 1)] + "'; nothing was sent";
    return std::nullopt;
  }
  return lines;
}

class HeadlessRun {
 public:
  HeadlessRun(const CommandLine& command, const std::filesystem::path& executable,
              const std::filesystem::path& program_dir)
      : command_(command),
        ports_(program_dir),
        program_(services_, ports_, executable, program_dir),
        main_(program_.Form1) {}

  Result run(const std::optional<DataFileLines>& values) {
    {
      // Every outcome the status bar shows also goes to standard error, as from the window.
      const StatusEcho status_echo(main_.StatusBar1);
      operate(values);
    }
    // Before any exchange the status bar only tells what was under way.
    if (exchanged_)
      result_.status = main_.StatusBar1.panel_text(0);
    if (result_.port.empty() && main_.Transport_Present)
      result_.port = main_.Link_Settings.port_name;
    result_.messages = services_.shown;
    return result_;
  }

 private:
  void operate(const std::optional<DataFileLines>& values) {
    // The configuration load of the start-up; the window would start it from its first timer tick.
    services_.run_guarded([this] { main_.Timer3Timer(); });
    if (program_.Form2.CheckBox5.checked()) {
      fail(kExitUsage, "the link is set one-way: the tablo cannot be read, so nothing is done");
      return;
    }
    if (!find_tablo())
      return;

    // The read button also puts the tablo's values into the data file; a script that reads
    // must not replace the operator's file, so it is put back as it was.
    const std::optional<std::string> data_file_before = base::read_whole_file(main_.data_file());
    exchanged_ = true;
    services_.run_guarded([this] { main_.Read_Data(); });
    collect_read_back(false);
    if (data_file_before && base::read_whole_file(main_.data_file()) != data_file_before) {
      services_.run_guarded([this, &data_file_before] {
        base::replace_file_atomically(main_.data_file(), *data_file_before);
      });
    }
    const int read = Exit_Code_For_Status(main_.StatusBar1.panel_text(0), "Reading Ok");
    if (read != kExitOk) {
      fail(read, command_.mode == CommandLine::Mode::Send
                     ? "the tablo could not be read first; nothing was sent"
                     : "the tablo could not be read");
      return;
    }
    if (command_.mode == CommandLine::Mode::Read)
      return;

    // The file's values after the read, which puts the tablo's values into the checked edits; the
    // controller settings just read go back unchanged in the settings frame.
    const int digits = main_.Digits();
    for (int slot = 1; slot <= link::kSlotCount; ++slot) {
      std::string line = values->lines[static_cast<std::size_t>(slot - 1)];
      if (line.empty())
        line = "     ";
      main_.Set_Slot_Text(slot, link::Format_Value(line, digits), false);
      // An edit whose text did not change keeps the read's value behind it; the file's value is
      // what the data file must get, unchecked slots included.
      main_.Value_Fields[slot] = main_.row_edits[slot - 1]->text();
    }
    services_.run_guarded([this] { main_.Send_Data(); });
    result_.sent = sent_values();
    collect_read_back(true);
    std::string status = main_.StatusBar1.panel_text(0);
    int code = Exit_Code_For_Status(status, "Sent OK");
    if (code == kExitOk && main_.Read_Back_Text != main_.Expected_Text)
      code = kExitDataError;
    if (code == kExitDataError && status != "Data error" && !services_.errors.empty()) {
      // The upload stopped before anything went out, on a file it could not write.
      fail(kExitUsage, services_.errors.back());
      return;
    }
    if (code != kExitOk)
      fail(code, "the values were not written and verified (" + status + ")");
  }

  // Discovery as the window runs it, or only the named port. Afterwards the port found stays
  // fixed, so that the read and the upload do not search again.
  bool find_tablo() {
    settings::TForm2& dialog = program_.Form2;
    if (!command_.port.empty()) {
      dialog.ComboBox1.set_text(command_.port);
      services_.run_guarded([&dialog] { dialog.ComboBox1Change(); });
      result_.port = command_.port;
      if (!link::is_open(main_.Port_Handle)) {
        const std::optional<link::OpenFailure> failure = ports_.last_open_failure();
        fail(kExitNoTablo, failure ? link::Describe_Open_Failure(*failure)
                                   : "the port " + command_.port + " cannot be opened");
        return false;
      }
      program_.Fixed_Port = command_.port;
    }
    services_.run_guarded([&dialog] { dialog.Button2Click(); });
    if (!main_.Transport_Present) {
      // Why: the ports that would not open (in use, no permission), or those that did not answer.
      fail(kExitNoTablo, "no tablo found: " + dialog.Transport_Failure_Detail());
      result_.status = "No transport device";
      return false;
    }
    result_.port = main_.Link_Settings.port_name;
    program_.Fixed_Port = result_.port;
    program_.Fixed_Port_Identified = true;
    return true;
  }

  // What the upload sent for each slot, as Send_Data builds its frame.
  std::vector<std::string> sent_values() const {
    const int digits = main_.Digits();
    const std::string padding =
        digits < link::kMaxDigits ? std::string(link::kMaxDigits - digits, '0') : "";
    std::vector<std::string> sent;
    for (int slot = 1; slot <= link::kSlotCount; ++slot) {
      const bool checked = main_.row_checks[slot - 1]->checked();
      sent.push_back((checked ? main_.row_edits[slot - 1]->text() : std::string(digits, '0')) +
                     padding);
    }
    return sent;
  }

  void collect_read_back(bool after_upload) {
    if (!program_.Link.Outcome.DataReply)
      return;
    result_.values.clear();
    if (after_upload) {
      // After the upload's read-back the slots keep the operator's values; the tablo's are in
      // the reply.
      link::ValueFieldArray fields;
      if (link::Parse_Read_Fields(program_.Link.Reply_Line, fields)) {
        for (int slot = 1; slot <= link::kSlotCount; ++slot)
          result_.values.push_back(fields[slot]);
      }
    } else {
      for (int slot = 1; slot <= link::kSlotCount; ++slot)
        result_.values.push_back(main_.Value_Fields[slot]);
    }
    result_.controller = link::Convert_Controller_Fields(main_.Value_Fields);
  }

  void fail(int code, std::string error) {
    result_.exit_code = code;
    result_.error = std::move(error);
  }

  const CommandLine& command_;
  HeadlessServices services_;
  link::PosixSerialPorts ports_;
  Program program_;
  TForm1& main_;
  Result result_;
  bool exchanged_ = false;
};

}  // namespace

int Run_Headless(const CommandLine& command, const std::filesystem::path& executable) {
  Result failure;
  const auto report = [&command](const Result& result) {
    if (command.json)
      print_json(result);
    else
      print_text(command, result);
    return result.exit_code;
  };

  std::string error;
  const std::optional<std::filesystem::path> program_dir =
      Prepare_Program_Dir(Current_Program_Dir_Inputs(executable, command.dir), error);
  if (!program_dir) {
    failure.exit_code = kExitUsage;
    failure.error = error;
    return report(failure);
  }

  // The file is checked before any port is opened: a bad file sends nothing at all.
  std::optional<DataFileLines> values;
  if (command.mode == CommandLine::Mode::Send) {
    const std::filesystem::path file = command.file.empty() ? *program_dir / TForm1::kDataFileName
                                                            : std::filesystem::path(command.file);
    values = Read_Values_File(file, error);
    if (!values) {
      failure.exit_code = kExitUsage;
      failure.error = error;
      return report(failure);
    }
  }

  HeadlessRun run(command, executable, *program_dir);
  return report(run.run(values));
}

}  // namespace tablo::app
