#include "link/read_back.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"
#include "link/line_protocol.h"

namespace tablo::link {

namespace {

constexpr std::string_view kReplyName = "READ=";
constexpr std::size_t kMaxFieldLength = 6;
constexpr int kMinimumFieldCount = 31;
constexpr int kLargestByte = 255;
// The spin edits reach 128, so 128 travels as itself; only 129 and above are negative.
constexpr int kLargestPositiveCorrection = 128;

bool is_field_character(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

bool reply_checksum_valid(std::string_view reply) {
  const std::size_t first = reply.find(';');
  if (first == std::string_view::npos)
    return false;
  const std::string_view rest = reply.substr(first + 1);
  const std::size_t second = rest.find(';');
  if (second == std::string_view::npos)
    return false;
  const auto sent = base::to_integer<std::int64_t>(rest.substr(0, second));
  return sent && *sent == text_checksum(reply.substr(0, first));
}

bool parse_read_fields(std::string_view reply, ValueFieldArray& fields) {
  std::string_view text = reply.substr(std::min(kReplyName.size(), reply.size()));
  if (text.empty())
    return false;
  text = text.substr(0, text.find(';'));

  bool sound = true;
  int taken = 0;
  for (int k = 1; k <= kReadFieldCount && !text.empty(); ++k) {
    const std::size_t comma = text.find(',');
    const std::string_view field = text.substr(0, comma);
    if (field.size() > kMaxFieldLength)
      return false;
    if (field.empty() || !std::all_of(field.begin(), field.end(), is_field_character))
      sound = false;
    fields[static_cast<std::size_t>(k)] = std::string(field);
    taken = k;
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
  }
  return sound && taken >= kMinimumFieldCount;
}

std::optional<ControllerFields> convert_controller_fields(const ValueFieldArray& fields) {
  std::array<int, kControllerFieldCount> value{};
  std::optional<int> last;
  for (int k = kFirstControllerField; k <= kReadFieldCount; ++k) {
    const std::string& text = fields[static_cast<std::size_t>(k)];
    // A 31-field reply keeps field 32 from before, which may never have been set.
    if (k == kReadFieldCount && text.empty())
      break;
    const auto number = base::to_integer<int>(text);
    if (!number)
      return std::nullopt;
    if (k == kReadFieldCount)
      last = *number;
    else
      value[static_cast<std::size_t>(k - kFirstControllerField)] = *number;
  }

  const auto is_time = [](int minutes) { return minutes >= 0 && minutes < kMinutesPerDay; };
  const auto is_byte = [](int byte) { return byte >= 0 && byte <= kLargestByte; };
  ControllerFields converted;
  converted.brightness_mode = value[0];
  converted.back_light_mode = value[1];
  converted.flash = value[2];
  converted.morning_minutes = value[3];
  converted.evening_minutes = value[4];
  converted.morning_correction = value[5];
  converted.evening_correction = value[6];
  converted.morning_brightness = value[7];
  converted.evening_brightness = value[8];
  converted.off_minutes = value[9];
  converted.on_minutes = value[10];
  converted.off_correction = value[11];
  converted.on_correction = value[12];
  converted.timer_used = value[13];
  converted.temperature_used = value[14];
  converted.time_temp_section = value[15];
  converted.enable_events = value[16];
  converted.inverse = value[17];
  converted.modem_used = last;

  for (int minutes : {converted.morning_minutes, converted.evening_minutes, converted.off_minutes,
                      converted.on_minutes}) {
    if (!is_time(minutes))
      return std::nullopt;
  }
  for (int* correction : {&converted.morning_correction, &converted.evening_correction,
                          &converted.off_correction, &converted.on_correction}) {
    if (!is_byte(*correction))
      return std::nullopt;
    *correction = decode_correction(*correction);
  }
  return converted;
}

std::string minutes_to_time_text(int minutes) {
  const int hours = minutes / 60;
  const int rest = minutes % 60;
  std::string text =
      std::to_string(hours) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest) + ":00";
  if (text.size() < 8)
    text.insert(0, 1, '0');
  return text;
}

int decode_correction(int byte) {
  return byte > kLargestPositiveCorrection ? byte - 256 : byte;
}

int encode_correction(int correction) {
  return correction < 0 ? correction + 256 : correction;
}

std::optional<int> time_text_to_minutes(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':')
    return std::nullopt;
  const auto hours = base::to_integer<int>(text.substr(0, 2));
  const auto minutes = base::to_integer<int>(text.substr(3, 2));
  const auto seconds = base::to_integer<int>(text.substr(6, 2));
  if (!hours || !minutes || !seconds || text[0] == '-' || text[3] == '-' || text[6] == '-')
    return std::nullopt;
  if (*hours > 23 || *minutes > 59 || *seconds > 59)
    return std::nullopt;
  return *hours * 60 + *minutes;
}

}  // namespace tablo::link
