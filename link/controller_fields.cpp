/*
 * Describes each of the controller's 19 fields in one constant table and converts them through it.
 * Each row gives the field's place in "SETS=" and in the "READ=" reply, its kind, its range, its
 * configuration keys, its load default and its sending rules. Reply text becomes numbers in
 * convert_controller_fields, then window values in settings_from_reply. Window values go back out
 * through settings_frame, the ini section and the report. settings_frame checks every time field
 * before it writes anything, because sent_number cannot give a number for a time that is no time
 * of day.
 */
#include "link/controller_fields.h"

#include <algorithm>

#include "base/ini_file.h"
#include "base/text.h"

namespace tablo::link {

namespace {

using F = ControllerField;
using K = FieldKind;

// 1439, the largest value of each minute-of-day row and of a time a reply may carry.
constexpr int kLastMinute = kMinutesPerDay - 1;
// A correction in a reply must fit one byte before decode_correction turns it into a signed value.
constexpr int kLargestByte = 255;
// The spin edits reach 128, so 128 travels as itself; only 129 and above are negative.
constexpr int kLargestPositiveCorrection = 128;
// Values of FieldValue::side that settings_from_reply sets when a mode's reply reaches its
// automatic item.
constexpr int kByTime = 0;
constexpr int kBySchedule = 1;

// Adding a field: one row here, and the control of the window that shows it.
const std::array<FieldRule, kControllerFieldCount> kTable = {{
    {.field = F::BrightnessMode,
     .sets_position = 1,
     .read_position = 14,
     .kind = K::Mode,
     .minimum = 0,
     .maximum = 6,
     .config = {"Brightness_Mode", 9},
     .side_config = {"Shedule_Brightness", 17},
     .json_key = "brightness_mode",
     .first_when_none = true,
     .application_order = 3},
    {.field = F::BackLightMode,
     .sets_position = 2,
     .read_position = 15,
     .kind = K::Mode,
     .minimum = 0,
     .maximum = 3,
     .config = {"Back_light_Mode", 8},
     .side_config = {"Shedule_Backlight", 16},
     .json_key = "back_light_mode",
     .first_when_none = true,
     .application_order = 2},
    {.field = F::Flash,
     .sets_position = 3,
     .read_position = 16,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 1,
     .config = {"Flash", 19},
     .json_key = "flash",
     .first_when_none = true,
     .application_order = 1},
    {.field = F::MorningTime,
     .sets_position = 4,
     .read_position = 17,
     .kind = K::MinuteOfDay,
     .minimum = 0,
     .maximum = kLastMinute,
     .config = {"Morning_Time", 1},
     .load_default = "00:00:00",
     .json_key = "morning_minutes",
     .application_order = 9},
    {.field = F::EveningTime,
     .sets_position = 5,
     .read_position = 18,
     .kind = K::MinuteOfDay,
     .minimum = 0,
     .maximum = kLastMinute,
     .config = {"Evening_Time", 2},
     .load_default = "00:01:00",
     .json_key = "evening_minutes",
     .application_order = 10},
    {.field = F::MorningCorrection,
     .sets_position = 6,
     .read_position = 19,
     .kind = K::Correction,
     .minimum = -127,
     .maximum = 128,
     .config = {"Morning_Time_Correction", 10},
     .load_default = "0",
     .json_key = "morning_correction",
     .application_order = 11},
    {.field = F::EveningCorrection,
     .sets_position = 7,
     .read_position = 20,
     .kind = K::Correction,
     .minimum = -127,
     .maximum = 128,
     .config = {"Evening_Time_Correction", 11},
     .load_default = "0",
     .json_key = "evening_correction",
     .application_order = 12},
    {.field = F::MorningBrightness,
     .sets_position = 8,
     .read_position = 21,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 4,
     .config = {"Morning_Brightness", 14},
     .load_default = "0",
     .json_key = "morning_brightness",
     .application_order = 13},
    {.field = F::EveningBrightness,
     .sets_position = 9,
     .read_position = 22,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 4,
     .config = {"Evening_Brightness", 15},
     .load_default = "0",
     .json_key = "evening_brightness",
     .application_order = 14},
    {.field = F::OffTime,
     .sets_position = 10,
     .read_position = 23,
     .kind = K::MinuteOfDay,
     .minimum = 0,
     .maximum = kLastMinute,
     .config = {"OFF_Time", 3},
     .load_default = "00:00:00",
     .json_key = "off_minutes",
     .application_order = 5},
    {.field = F::OnTime,
     .sets_position = 11,
     .read_position = 24,
     .kind = K::MinuteOfDay,
     .minimum = 0,
     .maximum = kLastMinute,
     .config = {"ON_Time", 4},
     .load_default = "00:01:00",
     .json_key = "on_minutes",
     .application_order = 6},
    {.field = F::OffCorrection,
     .sets_position = 12,
     .read_position = 25,
     .kind = K::Correction,
     .minimum = -127,
     .maximum = 128,
     .config = {"OFF_Time_Correction", 12},
     .load_default = "0",
     .json_key = "off_correction",
     .application_order = 7},
    {.field = F::OnCorrection,
     .sets_position = 13,
     .read_position = 26,
     .kind = K::Correction,
     .minimum = -127,
     .maximum = 128,
     .config = {"ON_Time_Correction", 13},
     .load_default = "0",
     .json_key = "on_correction",
     .application_order = 8},
    // The six options go out fixed, whatever the dialog shows: the controller runs on its own
    // timer, with the sensor, the clock section, no events, inverse signals and modem control.
    // The window never shows the timer as the tablo reports it.
    {.field = F::TimerUsed,
     .sets_position = 14,
     .read_position = 27,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 1,
     .config = {"Timer_Used", 6},
     .cleared = 0,
     .json_key = "timer_used",
     .sent_as = 1,
     .from_reply = false,
     .application_order = 16},
    {.field = F::TemperatureUsed,
     .sets_position = 15,
     .read_position = 28,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 1,
     .config = {"Temperature_Used", 7},
     .json_key = "temperature_used",
     .sent_as = 1,
     .application_order = 17},
    {.field = F::TimeTempSection,
     .sets_position = 16,
     .read_position = 29,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 10,
     .config = {"Time_Temp_Dispalay", 20},
     .json_key = "time_temp_section",
     .sent_as = 10,
     .application_order = 18},
    {.field = F::EnableEvents,
     .sets_position = 17,
     .read_position = 30,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 1,
     .config = {"Enable_Events", 5},
     .json_key = "enable_events",
     .sent_as = 0,
     .application_order = 15},
    {.field = F::Inverse,
     .sets_position = 18,
     .read_position = 31,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 1,
     .config = {"Inverse", 18},
     .json_key = "inverse",
     .sent_as = 1,
     .application_order = 4},
    {.field = F::ModemUsed,
     .sets_position = 19,
     .read_position = 32,
     .kind = K::Choice,
     .minimum = 0,
     .maximum = 1,
     .config = {"Modem_Used", 21},
     .json_key = "modem_used",
     .sent_as = 1,
     .application_order = 19},
}};

// Both ends are inclusive, so 0 and 1439 are both valid for a time row.
bool in_range(const FieldRule& rule, int value) {
  return value >= rule.minimum && value <= rule.maximum;
}

// The number that goes out for a field as the windows hold it, after the sending rules; nothing
// for a time that is no time of day.
std::optional<int> sent_number(const FieldRule& rule, const FieldValue& value) {
  // A fixed option ignores the shown value entirely, so TimeTempSection always goes out as 10.
  if (rule.sent_as)
    return *rule.sent_as;
  // A -1 (no item) becomes 0 only on rows marked first_when_none; other rows send -1 as it is.
  const int number = rule.first_when_none && value.number < 0 ? 0 : value.number;
  switch (rule.kind) {
    case FieldKind::Mode:
      // The automatic item and the side fold back into one wire number. For BrightnessMode
      // (maximum 6, automatic item 5), shown 5 with side 1 goes out as 6, and with side 0 or no
      // side as 5. A negative side counts as 0.
      return number >= rule.automatic_item() ? number + std::max(value.side.value_or(0), 0)
                                             : number;
    case FieldKind::MinuteOfDay:
      // Gives nothing for text that is no time of day; settings_frame has already refused such
      // text before it gets here.
      return time_text_to_minutes(value.time);
    case FieldKind::Correction:
      // A shown -3 goes out as 253.
      return encode_correction(number);
    case FieldKind::Choice:
      break;
  }
  return number;
}

}  // namespace

// Row i holds the enumerator with value i, so the table's order is the wire order.
const std::array<FieldRule, kControllerFieldCount>& controller_field_table() {
  return kTable;
}

// Indexes by the enumerator's value, which depends on the rows staying in enum order.
const FieldRule& field_rule(ControllerField field) {
  return kTable[static_cast<std::size_t>(field)];
}

const std::array<const FieldRule*, kControllerFieldCount>& fields_in_application_order() {
  // Built once, on the first call; the pointers stay valid because kTable has static storage. The
  // application orders are 1 to 19 with no duplicates, so the unstable sort still gives one order:
  // Flash, BackLightMode, BrightnessMode, Inverse, and so on.
  static const std::array<const FieldRule*, kControllerFieldCount> ordered = [] {
    std::array<const FieldRule*, kControllerFieldCount> rules{};
    std::transform(kTable.begin(), kTable.end(), rules.begin(),
                   [](const FieldRule& rule) { return &rule; });
    std::sort(rules.begin(), rules.end(), [](const FieldRule* a, const FieldRule* b) {
      return a->application_order < b->application_order;
    });
    return rules;
  }();
  return ordered;
}

std::optional<ControllerFields> convert_controller_fields(const ValueFieldArray& fields) {
  ControllerFields converted;
  for (const FieldRule& rule : kTable) {
    // Looked up by read position, so row BrightnessMode reads reply entry 14.
    const std::string& text = fields[static_cast<std::size_t>(rule.read_position)];
    // A 31-field reply keeps field 32 from before, which may never have been set.
    if (rule.read_position == kReadFieldCount && text.empty())
      continue;
    const auto number = base::to_integer<int>(text);
    // A single entry that is not an integer refuses the whole reply, not only that field.
    if (!number)
      return std::nullopt;
    int value = *number;
    // Modes and choices are kept unchecked; only times and corrections are range-checked here.
    if (rule.kind == FieldKind::MinuteOfDay && !in_range(rule, value))
      return std::nullopt;
    if (rule.kind == FieldKind::Correction) {
      if (value < 0 || value > kLargestByte)
        return std::nullopt;
      // For example 200 becomes -56.
      value = decode_correction(value);
    }
    // Stored by enumerator, so the result is in wire order whatever the read positions are.
    converted.numbers[static_cast<std::size_t>(rule.field)] = value;
  }
  return converted;
}

FieldValue& ControllerSettings::operator[](ControllerField field) {
  // A missing field is created with number -1, no side and an empty time.
  std::optional<FieldValue>& value = fields_[index(field)];
  if (!value)
    value.emplace();
  return *value;
}

ControllerSettings ControllerSettings::only(
    const std::function<bool(const FieldRule&)>& keep) const {
  ControllerSettings kept;
  for (const FieldRule& rule : kTable) {
    // Only fields already present are copied, so the result never gains fields.
    if (has(rule.field) && keep(rule))
      kept[rule.field] = (*this)[rule.field];
  }
  return kept;
}

ControllerSettings settings_from_reply(const ControllerFields& fields) {
  ControllerSettings settings;
  for (const FieldRule& rule : kTable) {
    const std::optional<int> number = fields[rule.field];
    // A field the reply did not carry stays absent, so the windows keep what they show.
    if (!number)
      continue;
    FieldValue& value = settings[rule.field];
    if (!rule.from_reply) {
      // Rows not taken from the reply show their cleared value; TimerUsed shows 0.
      value.number = rule.cleared;
      continue;
    }
    switch (rule.kind) {
      case FieldKind::Mode:
        // At or above its automatic item a mode selects that item, and says which side runs.
        value.number = std::min(*number, rule.automatic_item());
        if (*number >= rule.automatic_item())
          value.side = *number > rule.automatic_item() ? kBySchedule : kByTime;
        break;
      case FieldKind::MinuteOfDay:
        value.time = minutes_to_time_text(*number);
        break;
      case FieldKind::Choice:
      case FieldKind::Correction:
        value.number = *number;
        break;
    }
  }
  return settings;
}

// The const operator[] dereferences each field, so `shown` must hold all 19.
SettingsFrame settings_frame(const ControllerSettings& shown) {
  SettingsFrame frame{"SETS=", std::nullopt};
  // The times are checked before anything goes into the frame: a wrong one would set the
  // controller wrong, so none goes out.
  for (const FieldRule& rule : kTable) {
    if (rule.kind == FieldKind::MinuteOfDay && !time_text_to_minutes(shown[rule.field].time)) {
      frame.bad_time = rule.field;
      return frame;
    }
  }
  // sets_position 1 to 19 maps to slots 0 to 18, so each slot is written once.
  std::array<int, kControllerFieldCount> by_position{};
  for (const FieldRule& rule : kTable)
    by_position[static_cast<std::size_t>(rule.sets_position - 1)] =
        *sent_number(rule, shown[rule.field]);
  for (int number : by_position)
    frame.text += std::to_string(number) + ",";
  return frame;
}

ControllerSettings sending_choices(const ControllerSettings& shown) {
  // Holds only the fields the sending changes, so the others remain as the windows show them.
  ControllerSettings choices;
  for (const FieldRule& rule : kTable) {
    const int number = shown[rule.field].number;
    if (rule.sent_as)
      choices[rule.field].number = *rule.sent_as;
    else if (rule.first_when_none && number < 0)
      choices[rule.field].number = 0;
  }
  return choices;
}

void save_controller_config(base::IniFile& ini, const ControllerSettings& settings) {
  struct Entry {
    ConfigKey key;
    const FieldRule* rule;
    bool side;
  };
  // One entry per row, plus a side entry for each of the two modes: 21 keys whose orders run 1 to
  // 21, written in that order.
  std::vector<Entry> entries;
  for (const FieldRule& rule : kTable) {
    entries.push_back({rule.config, &rule, false});
    if (rule.kind == FieldKind::Mode)
      entries.push_back({rule.side_config, &rule, true});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key.order < b.key.order; });
  for (const Entry& entry : entries) {
    // Every field must be present, as in settings_frame.
    const FieldValue& value = settings[entry.rule->field];
    if (entry.side)
      ini.write_integer(kControllerSection, entry.key.name, value.side.value_or(-1));
    else if (entry.rule->kind == FieldKind::MinuteOfDay)
      ini.write_string(kControllerSection, entry.key.name, value.time);
    else
      ini.write_integer(kControllerSection, entry.key.name, value.number);
  }
}

ControllerSettings load_controller_config(const base::IniFile& ini) {
  ControllerSettings settings;
  for (const FieldRule& rule : kTable) {
    FieldValue& value = settings[rule.field];
    // Rows with no load default (the modes, Flash and the six fixed options) are written by save
    // but not read back here; they load as their cleared value, and a mode's side too.
    if (!rule.kept()) {
      value.number = rule.cleared;
      if (rule.kind == FieldKind::Mode)
        value.side = rule.cleared;
    } else if (rule.kind == FieldKind::MinuteOfDay) {
      // The time text is read unchecked; a bad one is refused later by settings_frame.
      value.time = ini.read_string(kControllerSection, rule.config.name, rule.load_default);
    } else {
      // The default text is parsed, so "0" gives 0; an unparsable default gives 0.
      value.number = ini.read_integer(kControllerSection, rule.config.name,
                                      base::to_integer<int>(rule.load_default).value_or(0));
    }
  }
  return settings;
}

std::vector<std::pair<std::string_view, std::optional<int>>> controller_report(
    const ControllerFields& fields) {
  std::vector<std::pair<std::string_view, std::optional<int>>> report;
  // Holds all 19 rows, including an empty number for the last field when a 31-field reply had no
  // earlier value.
  for (const FieldRule& rule : kTable)
    report.emplace_back(rule.json_key, fields[rule.field]);
  return report;
}

std::string minutes_to_time_text(int minutes) {
  const int hours = minutes / 60;
  const int rest = minutes % 60;
  // 605 gives "10:05:00"; 75 gives "1:15:00", which the next step pads.
  std::string text =
      std::to_string(hours) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest) + ":00";
  // A one-digit hour gives 7 characters, so one leading zero makes "01:15:00". Any minute of the
  // day from 0 to 1439 yields 8 characters.
  if (text.size() < 8)
    text.insert(0, 1, '0');
  return text;
}

std::optional<int> time_text_to_minutes(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':')
    return std::nullopt;
  const auto hours = base::to_integer<int>(text.substr(0, 2));
  const auto minutes = base::to_integer<int>(text.substr(3, 2));
  const auto seconds = base::to_integer<int>(text.substr(6, 2));
  // A minus sign at the start of any part is refused explicitly.
  if (!hours || !minutes || !seconds || text[0] == '-' || text[3] == '-' || text[6] == '-')
    return std::nullopt;
  if (*hours > 23 || *minutes > 59 || *seconds > 59)
    return std::nullopt;
  // The seconds are checked but dropped, so "07:30:45" gives 450.
  return *hours * 60 + *minutes;
}

int decode_correction(int byte) {
  // 128 stays 128, 129 becomes -127 and 255 becomes -1.
  return byte > kLargestPositiveCorrection ? byte - 256 : byte;
}

int encode_correction(int correction) {
  // -1 becomes 255; values from 0 up pass unchanged.
  return correction < 0 ? correction + 256 : correction;
}

}  // namespace tablo::link
