// The tablo's "READ=" reply: its checksum, its fields and the controller fields they convert to.
//
// Input: the reply line. A reply of odd length is parsed with field 32 held from an earlier read,
// as the read-back parses into the fields it holds.

#include <string>

#include "fuzz/fuzz_check.h"
#include "link/line_protocol.h"
#include "link/read_back.h"

namespace tablo::fuzz {
namespace {

constexpr std::size_t kMaxFieldLength = 6;

bool is_field_text(std::string_view field) {
  for (char c : field) {
    if (!is_digit(c) && c != '-' && c != '.')
      return false;
  }
  return !field.empty();
}

void check_time(int minutes) {
  FUZZ_CHECK(minutes >= 0 && minutes < link::kMinutesPerDay);
  FUZZ_CHECK(link::time_text_to_minutes(link::minutes_to_time_text(minutes)) == minutes);
}

// A decoded correction goes back out as the byte that came in.
void check_correction(int correction, const std::string& field) {
  FUZZ_CHECK(correction >= -127 && correction <= 128);
  const int byte = link::encode_correction(correction);
  FUZZ_CHECK(byte >= 0 && byte <= 255);
  FUZZ_CHECK(link::decode_correction(byte) == correction);
  // The field may carry leading zeros or a "-0"; its value is what must match.
  FUZZ_CHECK(std::stoi(field) == byte);
}

}  // namespace
}  // namespace tablo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tablo;
  const std::string_view reply = fuzz::as_text(data, size);

  if (link::reply_checksum_valid(reply)) {
    const std::size_t first = reply.find(';');
    FUZZ_CHECK(first != std::string_view::npos);
    FUZZ_CHECK(reply.find(';', first + 1) != std::string_view::npos);
  }

  link::ValueFieldArray fields;
  const bool held_last = size % 2 == 1;
  if (held_last)
    fields[link::kReadFieldCount] = "0";
  const bool accepted = link::parse_read_fields(reply, fields);
  // Accepted or not, nothing longer than a field reaches the entries.
  for (const std::string& field : fields)
    FUZZ_CHECK(field.size() <= fuzz::kMaxFieldLength);
  if (accepted) {
    FUZZ_CHECK(reply.size() >= 5);
    for (int k = 1; k < link::kReadFieldCount; ++k)
      FUZZ_CHECK(fuzz::is_field_text(fields[static_cast<std::size_t>(k)]));
    const std::string& last = fields[link::kReadFieldCount];
    FUZZ_CHECK(fuzz::is_field_text(last) || (!held_last && last.empty()));
  }

  if (const auto converted = link::convert_controller_fields(fields)) {
    using F = link::ControllerField;
    for (F time : {F::MorningTime, F::EveningTime, F::OffTime, F::OnTime})
      fuzz::check_time(*(*converted)[time]);
    fuzz::check_correction(*(*converted)[F::MorningCorrection], fields[19]);
    fuzz::check_correction(*(*converted)[F::EveningCorrection], fields[20]);
    fuzz::check_correction(*(*converted)[F::OffCorrection], fields[25]);
    fuzz::check_correction(*(*converted)[F::OnCorrection], fields[26]);
    FUZZ_CHECK((*converted)[F::ModemUsed].has_value() == !fields[link::kReadFieldCount].empty());
  }
  return 0;
}
