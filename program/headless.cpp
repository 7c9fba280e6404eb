#include "program/headless.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/program.h"
#include "app/program_dir.h"
#include "app/status_echo.h"
#include "base/atomic_file.h"
#include "base/text.h"
#include "link/controller_fields.h"
#include "link/posix/posix_serial_ports.h"
#include "link/read_back.h"
#include "link/value_slots.h"
#include "program/headless_services.h"
#include "program/history_listing.h"
#include "program/price_file.h"

namespace tablo::app {

int exit_code_for(const ExchangeResult& result) {
  // Only the success of what was asked is success: a read that went well is no upload.
  if ((result.kind == ExchangeKind::Read && result.outcome == ExchangeOutcome::ReadOk) ||
      (result.kind == ExchangeKind::Write && result.outcome == ExchangeOutcome::Verified))
    return kExitOk;
  switch (result.outcome) {
    case ExchangeOutcome::NoTablo:
      return kExitNoTablo;
    case ExchangeOutcome::ConnectionError:
      return kExitConnection;
    case ExchangeOutcome::DamagedSlot:
      return kExitUsage;
    default:
      return kExitDataError;
  }
}

namespace {

using Json = nlohmann::ordered_json;

// The digit count of the window at start, which the configuration load forces.
constexpr int kStartDigits = 3;
constexpr int kFirstDiscoveredPort = 3;
constexpr int kLastDiscoveredPort = 256;

// One port that discovery would try.
struct PortEntry {
  std::string name;
  std::string device;  // what the name resolves to
  std::string pinned;  // the entry of ports/ that names it, or empty
  bool opens = false;
  std::string failure;        // why it does not open
  std::optional<bool> tablo;  // --probe: whether a tablo answered "WHO="
  std::string identity;       // its answer
};

// What a run found out, for the report.
struct Result {
  int exit_code = kExitOk;
  std::string status;
  std::string port;
  std::vector<std::string> errors;               // why the run failed: one line each, usually one
  std::vector<std::optional<std::string>> sent;  // board texts; nothing for an unchecked slot
  std::vector<std::string> values;               // what the tablo holds, as the window shows it
  std::optional<link::ControllerFields> controller;
  std::vector<std::string> messages;  // what windows and boxes would have shown
  std::vector<PortEntry> ports;       // --list-ports
};

void print_error_lines(const Result& result) {
  for (const std::string& error : result.errors)
    std::fprintf(stderr, "tablo-uploader: %s\n", base::terminal_safe(error).c_str());
}

std::string port_state(const PortEntry& port) {
  if (!port.opens)
    return port.failure;
  if (!port.tablo)
    return "opens";
  return *port.tablo ? "opens; a tablo answers: " + port.identity : "opens; no tablo answers";
}

void print_text(const CommandLine& command, const Result& result) {
  if (result.exit_code == kExitOk) {
    switch (command.mode) {
      case CommandLine::Mode::Read:
        for (const std::string& value : result.values)
          std::printf("%s\n", value.c_str());
        if (result.controller) {
          for (const auto& [name, field] : link::controller_report(*result.controller))
            std::printf("%s=%s\n", std::string(name).c_str(),
                        field ? std::to_string(*field).c_str() : "");
        }
        break;
      case CommandLine::Mode::Send:
        // One line for the journal of a scheduled or path-triggered run.
        std::fprintf(stderr, "tablo-uploader: %s on %s\n", result.status.c_str(),
                     base::terminal_safe(result.port).c_str());
        break;
      case CommandLine::Mode::ListPorts:
        for (const PortEntry& port : result.ports) {
          std::string device = port.device;
          if (!port.pinned.empty())
            device += " (" + port.pinned + ")";
          std::printf("%s\t%s\t%s\n", port.name.c_str(), base::terminal_safe(device).c_str(),
                      base::terminal_safe(port_state(port)).c_str());
        }
        if (result.ports.empty()) {
          std::fprintf(stderr,
                       "tablo-uploader: no serial port to try: plug in the adapter, or name the "
                       "port in ports/ of the program folder\n");
        }
        break;
      default:
        break;
    }
  }
  print_error_lines(result);
}

Json optional_json(const std::optional<int>& value) {
  return value ? Json(*value) : Json(nullptr);
}

void print_json(const Result& result) {
  Json json;
  json["ok"] = result.exit_code == kExitOk;
  json["exit_code"] = result.exit_code;
  json["status"] = result.status;
  json["port"] = result.port;
  if (!result.errors.empty()) {
    std::string error;
    for (const std::string& line : result.errors)
      error += (error.empty() ? "" : "\n") + line;
    json["error"] = error;
  }
  json["sent"] = Json::array();
  for (const std::optional<std::string>& value : result.sent)
    json["sent"].push_back(value ? Json(*value) : Json(nullptr));
  json["values"] = result.values;
  json["controller"] = nullptr;
  if (result.controller) {
    Json controller = Json::object();
    for (const auto& [name, field] : link::controller_report(*result.controller))
      controller[std::string(name)] = optional_json(field);
    json["controller"] = std::move(controller);
  }
  json["messages"] = result.messages;
  if (!result.ports.empty()) {
    Json ports = Json::array();
    for (const PortEntry& port : result.ports) {
      Json entry;
      entry["name"] = port.name;
      entry["device"] = port.device;
      entry["pinned"] = port.pinned.empty() ? Json(nullptr) : Json(port.pinned);
      entry["opens"] = port.opens;
      entry["failure"] = port.opens ? Json(nullptr) : Json(port.failure);
      entry["tablo"] = port.tablo ? Json(*port.tablo) : Json(nullptr);
      if (port.tablo && *port.tablo)
        entry["identity"] = port.identity;
      ports.push_back(std::move(entry));
    }
    json["ports"] = std::move(ports);
  }
  // Bytes that are not UTF-8 come out as U+FFFD instead of ending the program.
  std::printf("%s\n", json.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  print_error_lines(result);
}

int report(const CommandLine& command, Result result) {
  if (result.status.empty()) {
    if (result.exit_code == kExitNoTablo)
      result.status = "No transport device";
    else if (result.exit_code == kExitUsage)
      result.status = "File error";
    else if (command.mode == CommandLine::Mode::ListPorts)
      result.status = "Listed";
  }
  if (command.json)
    print_json(result);
  else
    print_text(command, result);
  return result.exit_code;
}

class HeadlessRun {
 public:
  HeadlessRun(const CommandLine& command, const std::filesystem::path& executable,
              const std::filesystem::path& program_dir)
      : command_(command),
        ports_(program_dir),
        program_(services_, ports_, executable, program_dir),
        main_(program_.main_window) {
    services_.verbose = command.verbose;
    // A history that cannot be kept is said once, beside the run's own outcome.
    program_.price_history.on_trouble = [](const std::string& text) {
      std::fprintf(stderr, "tablo-uploader: %s\n", base::terminal_safe(text).c_str());
    };
  }

  Result run(const PriceSource* prices) {
    {
      // With --verbose, every status the window would show goes to standard error as it comes.
      std::optional<StatusEcho> status_echo;
      if (command_.verbose)
        status_echo.emplace(main_.status_bar);
      if (command_.mode == CommandLine::Mode::ListPorts)
        list_ports();
      else
        operate(prices);
    }
    // Before any exchange the status bar only tells what was under way.
    if (exchanged_)
      result_.status = main_.status_text();
    if (result_.port.empty() && main_.transport_present)
      result_.port = main_.link_settings.port_name;
    result_.messages = services_.shown;
    return result_;
  }

 private:
  // The configuration load of the start-up; the window would start it from its first timer tick.
  void start_up() {
    services_.run_guarded([this] { main_.start_up(); });
    if (command_.digits && *command_.digits != main_.digit_count()) {
      // The board's digits for this run only: the edits are not re-typed, nor the files saved.
      main_.settings_loading = true;
      program_.settings_dialog.set_digits(*command_.digits);
      main_.settings_loading = false;
    }
  }

  void operate(const PriceSource* prices) {
    start_up();
    if (program_.settings_dialog.one_way()) {
      fail(kExitUsage, "the link is set one-way: the tablo cannot be read, so nothing is done");
      return;
    }
    if (!find_tablo()) {
      // Kept in the history as the window keeps a read or write that found no tablo.
      main_.record_exchange({.kind = command_.mode == CommandLine::Mode::Send ? ExchangeKind::Write
                                                                              : ExchangeKind::Read,
                             .outcome = ExchangeOutcome::NoTablo,
                             .port = command_.port},
                            false);
      return;
    }

    // The read button also puts the tablo's values into the data file; a script that reads
    // must not replace the operator's file, so it is put back as it was.
    const std::optional<std::string> data_file_before = base::read_whole_file(main_.data_file());
    exchanged_ = true;
    std::optional<ExchangeResult> read;
    services_.run_guarded([this, &read] { read = main_.read_tablo(); });
    if (read)
      collect_read_back(*read);
    if (data_file_before && base::read_whole_file(main_.data_file()) != data_file_before) {
      services_.run_guarded([this, &data_file_before] {
        base::replace_file_atomically(main_.data_file(), *data_file_before);
      });
    }
    const std::string read_status = main_.status_text();
    const int read_code = read ? exit_code_for(*read) : kExitDataError;
    if (read_code != kExitOk) {
      fail(read_code,
           command_.mode == CommandLine::Mode::Send
               ? "the tablo on " + port_shown() + " could not be read first (" + read_status +
                     "); nothing was sent"
               : "the tablo on " + port_shown() + " could not be read (" + read_status + ")");
      return;
    }
    if (command_.mode == CommandLine::Mode::Read)
      return;
    send(*prices);
  }

  // The file's prices go into the edits that the read has just filled with the tablo's; a slot
  // without a price keeps the tablo's. The controller settings just read go back unchanged.
  void send(const PriceSource& prices) {
    for (int slot = 1; slot <= link::kSlotCount; ++slot) {
      const std::optional<std::string>& price = prices.prices[static_cast<std::size_t>(slot - 1)];
      if (price) {
        main_.set_slot_text(slot, *price, false);
        // The edit's own rules must leave a number as it is; if they would change it, nothing
        // goes out rather than another price.
        if (main_.slot_text(slot) != *price) {
          fail(kExitDataError, "row " + std::to_string(slot) + ": \"" + *price +
                                   "\" would be shown as \"" +
                                   base::printable(main_.slot_text(slot)) + "\"; nothing was sent");
          return;
        }
      }
      // The data file gets what the edits now hold, unchecked slots included.
      main_.value_fields[slot] = main_.slot_text(slot);
    }
    std::optional<ExchangeResult> written;
    services_.run_guarded([this, &written] { written = main_.write_prices(); });
    for (int slot = 1; slot <= link::kSlotCount; ++slot) {
      if (main_.slot_sent(slot))
        result_.sent.emplace_back(main_.slot_text(slot));
      else
        result_.sent.emplace_back(std::nullopt);
    }
    if (written)
      collect_read_back(*written);
    const std::string status = main_.status_text();
    const int code = written ? exit_code_for(*written) : kExitUsage;
    if (code == kExitUsage && !services_.errors.empty()) {
      // The upload stopped before anything went out, on a file it could not write or use.
      fail(kExitUsage, services_.errors.back());
      return;
    }
    if (code != kExitOk) {
      fail(code,
           "the prices were not written and verified on " + port_shown() + " (" + status + ")");
    }
  }

  std::string port_shown() const {
    return result_.port.empty() ? main_.link_settings.port_name : result_.port;
  }

  // Discovery as the window runs it, or only the named port. Afterwards the port found stays
  // fixed, so that the read and the upload do not search again.
  bool find_tablo() {
    settings::SettingsDialog& dialog = program_.settings_dialog;
    if (!command_.port.empty()) {
      services_.run_guarded([this, &dialog] { dialog.choose_port(command_.port); });
      result_.port = command_.port;
      if (!link::is_open(main_.port_handle)) {
        const std::optional<link::OpenFailure> failure = ports_.last_open_failure();
        fail(kExitNoTablo, failure ? link::describe_open_failure(*failure)
                                   : "the port " + command_.port + " cannot be opened");
        return false;
      }
      program_.fixed_port = command_.port;
    }
    services_.run_guarded([&dialog] { dialog.discover_tablo(); });
    if (!main_.transport_present) {
      // Why: the ports that would not open (in use, no permission), or those that did not answer.
      std::string detail = dialog.transport_failure_detail();
      for (std::size_t at = detail.find('\n'); at != std::string::npos; at = detail.find('\n'))
        detail.replace(at, 1, "; ");
      fail(kExitNoTablo, "no tablo found: " + detail);
      result_.status = "No transport device";
      return false;
    }
    result_.port = main_.link_settings.port_name;
    program_.fixed_port = result_.port;
    program_.fixed_port_identified = true;
    return true;
  }

  // The ports discovery tries, in its order, each opened (and with --probe asked "WHO=") and
  // released again.
  void list_ports() {
    start_up();
    link::close_port(program_.ports, main_.port_handle);
    const std::filesystem::path pinned_dir = program_.program_dir / "ports";
    for (int number = kFirstDiscoveredPort; number <= kLastDiscoveredPort; ++number) {
      PortEntry port;
      port.name = "COM" + std::to_string(number);
      const std::optional<std::filesystem::path> device = ports_.resolve(port.name);
      if (!device)
        continue;
      port.device = device->string();
      if (device->parent_path() == pinned_dir) {
        port.pinned = "ports/" + port.name;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(*device, error);
        port.device = error ? device->string() : target.string();
      }
      probe(port);
      result_.ports.push_back(std::move(port));
    }
  }

  void probe(PortEntry& port) {
    link::PortHandle& handle = main_.port_handle;
    const link::LinkSettings& settings = main_.link_settings;
    services_.run_guarded([&] {
      handle = link::open_port(program_.ports, port.name, settings.baud, settings.parity);
    });
    port.opens = link::is_open(handle);
    if (!port.opens) {
      const std::optional<link::OpenFailure> failure = ports_.last_open_failure();
      port.failure = failure ? link::open_failure_reason(*failure) : "cannot be opened";
      handle = link::kNoPort;
      return;
    }
    if (command_.probe) {
      main_.link_settings.port_name = port.name;
      link::CommandResult reply;
      services_.run_guarded([this, &reply] { reply = main_.run_command("WHO="); });
      port.tablo = reply.outcome == link::ReplyOutcome::Identified;
      if (*port.tablo)
        port.identity = base::printable(reply.reply_line);
    }
    link::close_port(program_.ports, handle);
  }

  // What the tablo holds, when the exchange read it back.
  void collect_read_back(const ExchangeResult& exchange) {
    if (!exchange.values)
      return;
    const link::ValueFieldArray& fields = *exchange.values;
    result_.values.clear();
    for (int slot = 1; slot <= link::kSlotCount; ++slot)
      result_.values.push_back(link::format_value(fields[slot], main_.digit_count()));
    result_.controller = link::convert_controller_fields(fields);
  }

  void fail(int code, std::string error) {
    result_.exit_code = code;
    result_.errors = {std::move(error)};
  }

  const CommandLine& command_;
  HeadlessServices services_;
  link::PosixSerialPorts ports_;
  Program program_;
  MainWindow& main_;
  Result result_;
  bool exchanged_ = false;
};

}  // namespace

int report_usage_error(const CommandLine& command) {
  Result result;
  result.exit_code = kExitUsage;
  result.status = "Usage error";
  result.errors = {command.error};
  return report(command, result);
}

int run_headless(const CommandLine& command, const std::filesystem::path& executable) {
  Result failure;
  failure.exit_code = kExitUsage;

  std::string error;
  const std::optional<std::filesystem::path> program_dir =
      prepare_program_dir(current_program_dir_inputs(executable, command.dir), error);
  if (!program_dir) {
    failure.errors = {error};
    return report(command, failure);
  }
  if (command.mode == CommandLine::Mode::History)
    return list_history(command, *program_dir);

  // The file is checked before any port is opened: a bad file sends nothing at all.
  PriceSource prices;
  if (command.mode == CommandLine::Mode::Send) {
    const int digits = command.digits.value_or(kStartDigits);
    prices = command.file.empty()
                 ? read_data_file_prices(*program_dir / MainWindow::kDataFileName, digits)
                 : read_price_file(command.file, command.file, digits);
    if (!prices.errors.empty()) {
      failure.errors = prices.errors;
      failure.errors.back() += "; nothing was sent";
      return report(command, failure);
    }
  }

  HeadlessRun run(command, executable, *program_dir);
  return report(command, run.run(&prices));
}

}  // namespace tablo::app
