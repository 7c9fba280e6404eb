// An entry as text: its action and outcome, its local time, a CSV row and a JSON object.

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "history/history.h"

namespace tablo::history {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      second_low = 0xA0;  // no overlong forms
    if (lead == 0xED)
      second_high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      second_low = 0x90;
    if (lead == 0xF4)
      second_high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < second_low || byte(1) > second_high)
    return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF)
      return 0;
  }
  return length;
}

// Texts come from a file that may be damaged and from port names the system gave: a byte that is
// not UTF-8 becomes U+FFFD, so that what is exported is text every reader takes.
std::string as_utf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0) {
      valid += kReplacementCharacter;
      text.remove_prefix(1);
    } else {
      valid += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return valid;
}

// A field as RFC 4180 has it, after two changes: invalid UTF-8 is replaced, and a field a
// spreadsheet would take for a formula (it starts with = + - @, a tab or a CR) starts with ' so
// that it shows as the text it is. Prices never start so; port names come from outside.
std::string csv_field(std::string_view text) {
  std::string field = as_utf8(text);
  if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
    field.insert(field.begin(), '\'');
  if (field.find_first_of(",\"\r\n") == std::string::npos)
    return field;
  std::string quoted = "\"";
  for (const char c : field) {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + '"';
}

nlohmann::ordered_json slots_json(const SlotValues& values) {
  auto slots = nlohmann::ordered_json::array();
  for (const auto& value : values)
    slots.push_back(value ? nlohmann::ordered_json(as_utf8(*value)) : nullptr);
  return slots;
}

}  // namespace

std::string_view action_text(Action action) {
  switch (action) {
    case Action::Write:
      return "write";
    case Action::Read:
      return "read";
    case Action::TestPattern:
      return "test pattern";
  }
  return "read";
}

std::string_view outcome_text(Outcome outcome) {
  switch (outcome) {
    case Outcome::Verified:
      return "verified";
    case Outcome::ConnectionError:
      return "connection error";
    case Outcome::DataError:
      return "data error";
    case Outcome::NoTablo:
      return "no tablo";
  }
  return "data error";
}

std::optional<Action> action_from_text(std::string_view text) {
  for (const Action action : {Action::Write, Action::Read, Action::TestPattern}) {
    if (action_text(action) == text)
      return action;
  }
  return std::nullopt;
}

std::optional<Outcome> outcome_from_text(std::string_view text) {
  for (const Outcome outcome :
       {Outcome::Verified, Outcome::ConnectionError, Outcome::DataError, Outcome::NoTablo}) {
    if (outcome_text(outcome) == text)
      return outcome;
  }
  return std::nullopt;
}

std::string local_time_text(const Entry& entry) {
  // The entry's own offset, not the clock's today: an entry reads as it was recorded.
  const std::int64_t offset_minutes = entry.utc_offset_minutes;
  const std::time_t local_seconds = static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(entry.time.time_since_epoch()).count() +
      offset_minutes * 60);
  std::tm local{};
  if (gmtime_r(&local_seconds, &local) == nullptr)
    return {};
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  const std::int64_t minutes = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  std::snprintf(text + length, sizeof text - length, "%c%02lld:%02lld",
                offset_minutes < 0 ? '-' : '+', static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

int local_utc_offset_minutes(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr)
    return 0;
  return static_cast<int>(local.tm_gmtoff / 60);
}

std::string csv_header() {
  std::string header = "time,action,outcome,port";
  for (const char* prefix : {",sent_", ",read_"}) {
    for (int slot = 1; slot <= kSlotCount; ++slot)
      header += prefix + std::to_string(slot);
  }
  return header + "\n";
}

std::string csv_row(const Entry& entry) {
  std::string row = csv_field(local_time_text(entry));
  row += ',' + csv_field(action_text(entry.action));
  row += ',' + csv_field(outcome_text(entry.outcome));
  row += ',' + csv_field(entry.port);
  for (const SlotValues* values : {&entry.sent, &entry.read}) {
    for (const auto& value : *values)
      row += ',' + (value ? csv_field(*value) : std::string());
  }
  return row + "\n";
}

std::string json_object(const Entry& entry) {
  nlohmann::ordered_json object;
  object["time"] = local_time_text(entry);
  object["action"] = action_text(entry.action);
  object["outcome"] = outcome_text(entry.outcome);
  object["port"] = as_utf8(entry.port);
  object["digits"] = entry.digits;
  object["sent"] = slots_json(entry.sent);
  object["read"] = slots_json(entry.read);
  // Every text is valid UTF-8 by now; the handler only makes sure that dump() cannot throw.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tablo::history
