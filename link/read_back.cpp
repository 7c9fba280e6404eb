/*
 * Checks read-back replies and splits them into fields. The checksum test compares the integer
 * between the first two semicolons with text_checksum of the text before the first. The parser
 * skips the reply-name length without comparing the text. It then takes comma-separated fields up
 * to the first semicolon.
 */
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
  // A missing or non-integer checksum makes the reply invalid.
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
  // Entries start at 1, so entry 0 is never written. Fields past kReadFieldCount are ignored. A
  // trailing comma ends the loop without counting an empty last field.
  for (int k = 1; k <= kReadFieldCount && !text.empty(); ++k) {
    const std::size_t comma = text.find(',');
    const std::string_view field = text.substr(0, comma);
    if (field.size() > kMaxFieldLength)
      return false;
    if (field.empty() || !std::all_of(field.begin(), field.end(), is_field_character))
      sound = false;
    // An unsound field is still stored; only one that is too long stops the parse before being
    // stored.
    fields[static_cast<std::size_t>(k)] = std::string(field);
    taken = k;
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
  }
  // Soundness is judged only after every field has been stored.
  return sound && taken >= kMinimumFieldCount;
}

}  // namespace tablo::link
