// The command line, read by Qt's parser: options may come in any order, "--opt=value" works, and
// "--" ends the options.

#include "program/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include "base/local_time.h"
#include "base/text.h"
#include "link/serial_port.h"

#ifndef TABLO_VERSION
// The fallback applies when the build defines no version, so the program still reports a version
// of "0".
#define TABLO_VERSION "0"
#endif

namespace tablo::app {

// Adjacent literals join at compile time, so the macro must expand to a string literal.
const char* const kVersionText = "tablo-uploader " TABLO_VERSION;

// Every option named here is one that parse_command_line registers; -platform is registered too
// but is left out of this text, since only the window takes it.
const char* const kUsage =
    "Usage: tablo-uploader [--dir DIR]\n"
    "  or:  tablo-uploader --send [FILE] [--port PORT] [--digits N] [--dir DIR] [--json] "
    "[--verbose]\n"
    "  or:  tablo-uploader --read [--port PORT] [--digits N] [--dir DIR] [--json] [--verbose]\n"
    "  or:  tablo-uploader --list-ports [--probe] [--dir DIR] [--json] [--verbose]\n"
    "  or:  tablo-uploader --history [--since YYYY-MM-DD] [--csv | --json] [--dir DIR]\n"
    "Write prices to an LED price board (tablo) on a serial line and verify them.\n"
    "Without --send, --read, --list-ports or --history the window opens.\n"
    "\n"
    "Options:\n"
    "  --send [FILE]      write the ten prices of FILE (default: the data file) and verify\n"
    "                     them; one number per line (2 is 2.00), an empty line keeps the\n"
    "                     tablo's price; a number the board cannot show exactly sends nothing\n"
    "  --read             print the ten prices, then the controller settings as key=value\n"
    "  --list-ports       list the ports that discovery tries, their devices, and whether they\n"
    "                     open\n"
    "  --probe            with --list-ports: also ask each port whether a tablo answers\n"
    "  --history          print every write and read of the history, oldest first: time,\n"
    "                     action, outcome, port, the ten prices sent and the ten read back\n"
    "  --since YYYY-MM-DD with --history: only entries from that day on (local time)\n"
    "  --csv              with --history: comma-separated values with a header row\n"
    "  --port PORT        COMn (any case) or a device path; default: the configured port, then\n"
    "                     discovery from COM3\n"
    "  --digits N         the digits of a price on the board, 1 to 5 (default 3)\n"
    "  --dir DIR          the program folder\n"
    "  --json             the result as one JSON object on standard output (with\n"
    "                     --history: an array of objects)\n"
    "  --verbose          also the window's status texts and messages on standard error\n"
    "  --version          print the version and exit\n"
    "  -h, --help         print this help and exit\n"
    "\n"
    "Exit status:\n"
    "  0  written and verified, read, or listed\n"
    "  2  a wrong command line, or a file that cannot be used (a history that\n"
    "     cannot be read included)\n"
    "  3  no tablo found, or the port cannot be opened\n"
    "  4  connection error: no answer, or a bad checksum\n"
    "  5  data error: \"ERROR\", a malformed reply, or values read back that differ\n";

namespace {

// This is the inverse of the fromLocal8Bit conversion in parse_command_line; the size is passed
// explicitly, so zero bytes inside the text are kept.
std::string from_qt(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The argument as the user typed it that Qt's parser named `name`.
std::string typed_option(const std::vector<std::string>& arguments, const std::string& name) {
  // Index 0 is the program name. An argument with no leading dash, or made only of dashes such as
  // "--", cannot name an option. The name is compared up to any '=', so "--Foo=1" is returned
  // whole when Qt reports "Foo"; with no match the bare name comes back.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::size_t start = argument.find_first_not_of('-');
    if (start == 0 || start == std::string::npos)
      continue;
    if (argument.substr(start, argument.find('=') - start) == name)
      return argument;
  }
  return name;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine command;
  // The toolkit expects the program name first; the -platform words may follow it at the end.
  command.toolkit_arguments.push_back(arguments.empty() ? "tablo-uploader" : arguments.front());
  // Only the first error is kept, so a later check cannot replace the cause the user should fix
  // first. Parsing mostly goes on after a failure, so fields can be filled while error is set.
  const auto fail = [&command](const std::string& error) {
    if (command.error.empty())
      command.error = error + "; see --help";
  };

  QCommandLineParser parser;
  // "-platform offscreen" is the toolkit's single-dash form.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption send("send"), read("read"), list_ports("list-ports"), probe("probe"),
      json("json"), verbose("verbose"), version("version"), help(QStringList{"h", "help"}),
      history("history"), csv("csv");
  const QCommandLineOption port("port", "", "PORT"), dir("dir", "", "DIR"),
      digits("digits", "", "N"), platform("platform", "", "NAME"), since("since", "", "YYYY-MM-DD");
  for (const QCommandLineOption* option :
       {&send, &read, &list_ports, &probe, &json, &verbose, &version, &help, &port, &dir, &digits,
        &platform, &history, &csv, &since})
    parser.addOption(*option);

  QStringList qt_arguments;
  for (const std::string& argument : arguments)
    qt_arguments << QString::fromLocal8Bit(argument.data(),
                                           static_cast<qsizetype>(argument.size()));
  // Qt's parser takes the first element as the program name, so an empty vector gets one; without
  // it no argument would be parsed at all.
  if (qt_arguments.isEmpty())
    qt_arguments << "tablo-uploader";
  // On a parse failure nothing else is read: the mode stays Window and only the error is set.
  if (!parser.parse(qt_arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      fail("unknown option " +
           base::printable(typed_option(arguments, from_qt(unknown.front())), 80));
    } else {
      // Qt's words: "Missing value after '--port'."
      std::string text = from_qt(parser.errorText());
      // The text is reshaped to fit the "...; see --help" form: "Missing value after '--port'."
      // becomes "missing value after '--port'; see --help".
      if (!text.empty() && text.back() == '.')
        text.pop_back();
      if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z')
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
      fail(base::printable(text, 80));
    }
    return command;
  }

  // Help and version are checked before any other rule, so "--send --help" prints the help without
  // complaint.
  if (parser.isSet(help)) {
    command.mode = CommandLine::Mode::Help;
    return command;
  }
  if (parser.isSet(version)) {
    command.mode = CommandLine::Mode::Version;
    return command;
  }

  // When several modes are set, the last one is stored, but the count turns that case into an
  // error.
  int modes = 0;
  for (const auto& [option, mode] :
       {std::pair{&send, CommandLine::Mode::Send}, std::pair{&read, CommandLine::Mode::Read},
        std::pair{&list_ports, CommandLine::Mode::ListPorts},
        std::pair{&history, CommandLine::Mode::History}}) {
    if (parser.isSet(*option)) {
      command.mode = mode;
      ++modes;
    }
  }
  if (modes > 1) {
    fail("--send, --read, --list-ports and --history exclude each other");
    return command;
  }

  const QStringList words = parser.positionalArguments();
  // Only Send takes a word, the file: "--send a b" sets the file to "a" and fails on "b".
  const std::size_t files_allowed = command.mode == CommandLine::Mode::Send ? 1 : 0;
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (static_cast<std::size_t>(i) < files_allowed)
      command.file = from_qt(words[i]);
    else
      fail("unexpected argument " + base::printable(from_qt(words[i]), 80));
  }
  // An explicit empty word would otherwise look like no file at all and silently select the data
  // file.
  if (command.mode == CommandLine::Mode::Send && !words.isEmpty() && command.file.empty())
    fail("--send needs a file name, not an empty word");

  // Help and Version returned earlier, so here scripted means Send, Read, ListPorts or History.
  const bool scripted = command.mode != CommandLine::Mode::Window;
  const auto needs_mode = [&](const QCommandLineOption& option, const char* name, bool allowed,
                              const char* modes_text) {
    if (parser.isSet(option) && !allowed)
      fail(std::string(name) + " goes with " + modes_text);
  };
  const bool exchanges =
      command.mode == CommandLine::Mode::Send || command.mode == CommandLine::Mode::Read;
  const bool history_listed = command.mode == CommandLine::Mode::History;
  needs_mode(json, "--json", scripted, "--send, --read, --list-ports or --history");
  // --verbose is refused with --history even though that mode is scripted.
  needs_mode(verbose, "--verbose", scripted && !history_listed, "--send, --read or --list-ports");
  needs_mode(port, "--port", exchanges, "--send or --read");
  needs_mode(digits, "--digits", exchanges, "--send or --read");
  needs_mode(since, "--since", history_listed, "--history");
  needs_mode(csv, "--csv", history_listed, "--history");
  if (parser.isSet(csv) && parser.isSet(json))
    fail("--csv and --json exclude each other");
  needs_mode(probe, "--probe", command.mode == CommandLine::Mode::ListPorts, "--list-ports");
  needs_mode(platform, "-platform", !scripted, "the window");

  // The flags are copied even when an error was recorded; callers must check error first.
  command.json = parser.isSet(json);
  command.verbose = parser.isSet(verbose);
  command.probe = parser.isSet(probe);
  command.csv = parser.isSet(csv);
  if (parser.isSet(since)) {
    command.since = from_qt(parser.value(since));
    // A day that local_day_start cannot turn into a start time, such as one that does not exist,
    // is refused.
    if (!base::local_day_start(command.since))
      fail("--since takes a day as YYYY-MM-DD, not \"" + base::printable(command.since) + "\"");
  }
  if (parser.isSet(port)) {
    // An empty result from canonical_port_name means the name given was not accepted as a port.
    command.port = link::canonical_port_name(from_qt(parser.value(port)));
    if (command.port.empty())
      fail("--port needs a port name");
  }
  if (parser.isSet(dir)) {
    command.dir = from_qt(parser.value(dir));
    if (command.dir.empty())
      fail("--dir needs a folder");
  }
  if (parser.isSet(digits)) {
    const std::string text = from_qt(parser.value(digits));
    const std::optional<int> count = base::to_integer<int>(text);
    // The bounds are the same 1 to 5 as kMaxDigits in the value slots; text that is not an integer
    // fails too.
    if (!count || *count < 1 || *count > 5)
      fail("--digits takes a number from 1 to 5, not \"" + base::printable(text) + "\"");
    else
      command.digits = count;
  }
  if (parser.isSet(platform)) {
    // The value goes on to the toolkit as two words, in its own single-dash form.
    command.toolkit_arguments.push_back("-platform");
    command.toolkit_arguments.push_back(from_qt(parser.value(platform)));
  }
  return command;
}

}  // namespace tablo::app
