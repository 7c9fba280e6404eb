#pragma once

#include <string_view>

#include "link/controller_fields.h"
#include "link/value_slots.h"

namespace tablo::link {

// The checksum part of a reply: the sum of the bytes before the first ";" must follow it, closed
// by a second ";".
bool reply_checksum_valid(std::string_view reply);

// Splits a "READ=" reply into entries 1 to 32 of `fields`. False is a data error: no fields, a
// field of a character other than a digit, "-" or "." (an empty field counts as one; it is still
// stored), a field longer than six characters (not stored; nothing after it is), or fewer than 31
// fields. Fields stop at the checksum part, so a 31-field reply keeps entry 32 as it was.
bool parse_read_fields(std::string_view reply, ValueFieldArray& fields);

}  // namespace tablo::link
