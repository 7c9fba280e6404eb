#pragma once

// The controller's 19 fields: one table says where each travels in "SETS=" and in the "READ="
// reply, under which configuration and JSON key it is kept, its range and how it converts. The
// settings frame, the read-back, the configuration and the scripted run's report walk it.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/value_slots.h"

namespace tablo::base {
class IniFile;
}

namespace tablo::link {

inline constexpr int kFirstControllerField = 14;  // in the "READ=" reply
inline constexpr int kControllerFieldCount = kReadFieldCount - kFirstControllerField + 1;  // 19
inline constexpr int kMinutesPerDay = 24 * 60;
inline constexpr const char* kControllerSection = "Controller";

// One enumerator per row of the table, in the order of the wire.
enum class ControllerField {
  BrightnessMode,
  BackLightMode,
  Flash,
  MorningTime,
  EveningTime,
  MorningCorrection,
  EveningCorrection,
  MorningBrightness,
  EveningBrightness,
  OffTime,
  OnTime,
  OffCorrection,
  OnCorrection,
  TimerUsed,
  TemperatureUsed,
  TimeTempSection,
  EnableEvents,
  Inverse,
  ModemUsed,
};

enum class FieldKind {
  // An item index, as it is.
  Choice,
  // A selector's item; its two highest values are the automatic item run by time and run by
  // schedule, which the windows hold as the automatic item plus an automatic side.
  Mode,
  // Minutes after midnight on the wire, "hh:mm:ss" in the windows and the configuration.
  MinuteOfDay,
  // Signed in the windows; a negative one travels as its byte plus 256.
  Correction,
};

struct ConfigKey {
  std::string_view name;
  int order = 0;  // the place of the key when the section is written
};

struct FieldRule {
  ControllerField field;
  int sets_position;  // 1 to 19 in "SETS="
  int read_position;  // 14 to 32 in the "READ=" reply
  FieldKind kind;
  // What the field holds (for a mode, as it travels). A reply's time or correction outside it is
  // refused; a choice outside it is taken, and its control then shows none.
  int minimum;
  int maximum;
  ConfigKey config = {};
  ConfigKey side_config = {};  // a mode's automatic side
  // The default of the configuration load; empty when the load does not read the key back and
  // the windows show `cleared` instead.
  std::string_view load_default = {};
  int cleared = -1;
  std::string_view json_key = {};
  bool first_when_none = false;     // no choice goes out as the first item, which is then shown
  std::optional<int> sent_as = {};  // goes out as this item whatever is shown, which is then shown
  bool from_reply = true;           // a read-back shows the tablo's value, or else `cleared`
  // The place in the order the windows are set in: a mode's selector runs its handler, which the
  // fields after it see.
  int application_order = 0;

  bool kept() const { return !load_default.empty(); }
  int automatic_item() const { return maximum - 1; }
};

// The rows in the order of the wire.
const std::array<FieldRule, kControllerFieldCount>& controller_field_table();
const FieldRule& field_rule(ControllerField field);
// The rows in the order the windows are set in.
const std::array<const FieldRule*, kControllerFieldCount>& fields_in_application_order();

// The controller fields of a reply as numbers, in the order of the wire: times in minutes,
// corrections signed, modes as they travel.
struct ControllerFields {
  // Nothing for the last field when a 31-field reply left no earlier value to keep.
  std::array<std::optional<int>, kControllerFieldCount> numbers;

  std::optional<int> operator[](ControllerField field) const {
    return numbers[static_cast<std::size_t>(field)];
  }
};

// Converts entries 14 to 32; nothing when one is not an integer, a time is not a minute of the
// day, or a correction is not a byte.
std::optional<ControllerFields> convert_controller_fields(const ValueFieldArray& fields);

// One field as the windows hold it.
struct FieldValue {
  int number = -1;  // an item index (-1 for none), a signed correction or a mode's selector item
  std::optional<int> side;  // a mode's automatic side: 0 by time, 1 by schedule; nothing: as it is
  std::string time;         // "hh:mm:ss" as kept, which may be no time of day
};

// The controller's settings as the windows hold them; a field it lacks is left as it is.
class ControllerSettings {
 public:
  bool has(ControllerField field) const { return fields_[index(field)].has_value(); }
  // Adds the field when it lacks it.
  FieldValue& operator[](ControllerField field);
  const FieldValue& operator[](ControllerField field) const { return *fields_[index(field)]; }
  // The fields whose rows `keep` selects.
  ControllerSettings only(const std::function<bool(const FieldRule&)>& keep) const;

 private:
  static std::size_t index(ControllerField field) { return static_cast<std::size_t>(field); }
  std::array<std::optional<FieldValue>, kControllerFieldCount> fields_;
};

// What the windows show after a read-back that brought `fields`.
ControllerSettings settings_from_reply(const ControllerFields& fields);

struct SettingsFrame {
  std::string text;  // "SETS=" and the 19 fields, each closed by ","; no checksum part
  // The first time that is no time of day; then nothing may go out.
  std::optional<ControllerField> bad_time;
};
// The frame for the settings the windows show (all fields), after the sending rules.
SettingsFrame settings_frame(const ControllerSettings& shown);
// The choices the sending makes in the windows: a first item for none, the fixed options.
ControllerSettings sending_choices(const ControllerSettings& shown);

// The section "Controller": written key by key (the section is not erased, so keys it holds that
// are not written survive), and read back with the fields it does not keep cleared.
void save_controller_config(base::IniFile& ini, const ControllerSettings& settings);
ControllerSettings load_controller_config(const base::IniFile& ini);

// The scripted run's report: JSON key and number, in the order of the wire.
std::vector<std::pair<std::string_view, std::optional<int>>> controller_report(
    const ControllerFields& fields);

// Minutes after midnight as "hh:mm:ss".
std::string minutes_to_time_text(int minutes);
// "hh:mm:ss" as minutes after midnight (the seconds are dropped); nothing for any other text.
std::optional<int> time_text_to_minutes(std::string_view text);

// A correction byte as the controller sends it: 129 to 255 stand for -127 to -1.
int decode_correction(int byte);
// A correction as it goes out: a negative one plus 256.
int encode_correction(int correction);

}  // namespace tablo::link
