// The table of the controller's fields: every field at the ends of its range survives the
// configuration and the way from a "READ=" reply to the next "SETS=" frame.

#include "link/controller_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "link/read_back.h"

namespace tablo::link {
namespace {

// How the field travels when it holds `number` (a mode as it travels, a time in minutes).
int wire_number(const FieldRule& rule, int number) {
  return rule.kind == FieldKind::Correction ? encode_correction(number) : number;
}

// The settings frame's fields after "SETS=".
std::vector<std::string> frame_fields(const std::string& frame) {
  std::vector<std::string> fields;
  std::string rest = frame.substr(std::string("SETS=").size());
  for (std::size_t comma = rest.find(','); comma != std::string::npos; comma = rest.find(',')) {
    fields.push_back(rest.substr(0, comma));
    rest.erase(0, comma + 1);
  }
  EXPECT_EQ(rest, "") << frame;
  return fields;
}

// The row index must equal the enum value of its field, so a field can index the table directly.
// Positions, orders and keys must each be unique across the table.
TEST(ControllerFieldTableTest, PositionsKeysAndOrdersAreUnique) {
  std::set<int> sets_positions, read_positions, application_orders, config_orders;
  std::set<std::string_view> config_keys, json_keys;
  int row = 0;
  for (const FieldRule& rule : controller_field_table()) {
    // The row counter starts at 0, so the first row must hold field 0, the second field 1, and so
    // on with no gap.
    EXPECT_EQ(static_cast<int>(rule.field), row++) << rule.json_key;
    EXPECT_TRUE(sets_positions.insert(rule.sets_position).second) << rule.json_key;
    EXPECT_TRUE(read_positions.insert(rule.read_position).second) << rule.json_key;
    EXPECT_TRUE(application_orders.insert(rule.application_order).second) << rule.json_key;
    EXPECT_TRUE(json_keys.insert(rule.json_key).second) << rule.json_key;
    // A Mode field keeps a second configuration key for its side. That key must be non-empty,
    // unique and ordered like the main one.
    std::vector<ConfigKey> keys = {rule.config};
    if (rule.kind == FieldKind::Mode)
      keys.push_back(rule.side_config);
    for (const ConfigKey& key : keys) {
      EXPECT_FALSE(key.name.empty()) << rule.json_key;
      EXPECT_TRUE(config_keys.insert(key.name).second) << key.name;
      EXPECT_TRUE(config_orders.insert(key.order).second) << key.name;
    }
    // The range is strict: a field whose minimum equals its maximum fails here.
    EXPECT_LT(rule.minimum, rule.maximum) << rule.json_key;
  }
  // A set holds distinct values, so equal size, smallest and largest prove the set is exactly
  // first to first+count-1. For example, {1,2,3} passes for (1,3), while {1,3,4} fails on its
  // largest value.
  const auto is_run = [](const std::set<int>& values, int first, int count) {
    return static_cast<int>(values.size()) == count && *values.begin() == first &&
           *values.rbegin() == first + count - 1;
  };
  EXPECT_TRUE(is_run(sets_positions, 1, kControllerFieldCount));
  // Read positions start at kFirstControllerField rather than 1, because the value fields come
  // first in a "READ=" reply.
  EXPECT_TRUE(is_run(read_positions, kFirstControllerField, kControllerFieldCount));
  EXPECT_TRUE(is_run(application_orders, 1, kControllerFieldCount));
  EXPECT_TRUE(is_run(config_orders, 1, static_cast<int>(config_keys.size())));
}

// Every field at its minimum, at its maximum, and a mode at its automatic item by time.
class ControllerFieldRangeTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Only Mode fields have an automatic item. For every other kind, the "automatic by time"
  // parameter falls through to the maximum.
  int number_of(const FieldRule& rule) const {
    const std::string end = GetParam();
    if (end == "minimum")
      return rule.minimum;
    if (end == "automatic by time" && rule.kind == FieldKind::Mode)
      return rule.automatic_item();
    return rule.maximum;
  }
};

// A reply filled with each field's test number must come back unchanged from
// convert_controller_fields and controller_report. The settings built from it must then send the
// same texts in "SETS=", except fields with a fixed sent_as.
TEST_P(ControllerFieldRangeTest, AReadReplyComesBackInTheSettingsFrame) {
  ValueFieldArray fields;
  for (const FieldRule& rule : controller_field_table())
    fields[static_cast<std::size_t>(rule.read_position)] =
        std::to_string(wire_number(rule, number_of(rule)));

  const std::optional<ControllerFields> converted = convert_controller_fields(fields);
  ASSERT_TRUE(converted);
  for (const auto& [name, number] : controller_report(*converted)) {
    // Finds the table row whose json_key equals the reported name, to learn which number was put
    // in.
    const FieldRule& rule =
        *std::find_if(controller_field_table().begin(), controller_field_table().end(),
                      [&name](const FieldRule& row) { return row.json_key == name; });
    EXPECT_EQ(number, number_of(rule)) << name;
  }

  const ControllerSettings shown = settings_from_reply(*converted);
  const SettingsFrame frame = settings_frame(shown);
  // A settings frame refuses time texts in any other form. Every time here comes from a minute
  // inside the field's range.
  ASSERT_FALSE(frame.bad_time);
  const std::vector<std::string> sent = frame_fields(frame.text);
  // The frame has one field per table row.
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kControllerFieldCount)) << frame.text;
  for (const FieldRule& rule : controller_field_table()) {
    // A read correction of -1 arrives as "255" and must go out as "255", not as "-1". Only a rule
    // with sent_as replaces the read text, with its fixed number.
    const std::string expected = rule.sent_as
                                     ? std::to_string(*rule.sent_as)
                                     : fields[static_cast<std::size_t>(rule.read_position)];
    // sets_position counts from 1, while the parsed vector counts from 0.
    EXPECT_EQ(sent[static_cast<std::size_t>(rule.sets_position - 1)], expected) << rule.json_key;
  }
}

// Settings as the windows show them are saved to an in-memory ini and loaded back. The stored keys
// must hold exactly what was shown.
TEST_P(ControllerFieldRangeTest, TheConfigurationKeepsWhatTheWindowsShow) {
  ControllerSettings shown;
  for (const FieldRule& rule : controller_field_table()) {
    FieldValue& value = shown[rule.field];
    if (rule.kind == FieldKind::MinuteOfDay) {
      // A time field holds text, so 75 minutes is stored as "01:15:00".
      value.time = minutes_to_time_text(number_of(rule));
    } else if (rule.kind == FieldKind::Mode) {
      // A mode splits into a number capped at the automatic item and a side. For example, a value
      // one above the automatic item stores the automatic item with side 1. A value at or below it
      // stores itself with side -1.
      value.number = std::min(number_of(rule), rule.automatic_item());
      value.side = number_of(rule) > rule.automatic_item() ? 1 : -1;
    } else {
      value.number = number_of(rule);
    }
  }
  // The ini starts empty, so every key read back below was written by save_controller_config.
  base::IniFile ini = base::IniFile::from_text("Universal_tablo.ini", "");
  save_controller_config(ini, shown);
  const ControllerSettings loaded = load_controller_config(ini);

  for (const FieldRule& rule : controller_field_table()) {
    const FieldValue& saved = shown[rule.field];
    const FieldValue& back = loaded[rule.field];
    if (rule.kind == FieldKind::MinuteOfDay) {
      // The defaults "" and -99 mean a missing key fails the check, unless the saved value happens
      // to equal the default.
      EXPECT_EQ(ini.read_string(kControllerSection, rule.config.name, ""), saved.time);
    } else {
      EXPECT_EQ(ini.read_integer(kControllerSection, rule.config.name, -99), saved.number)
          << rule.config.name;
    }
    if (rule.kind == FieldKind::Mode) {
      EXPECT_EQ(ini.read_integer(kControllerSection, rule.side_config.name, -99), *saved.side)
          << rule.side_config.name;
    }
    // What the configuration does not keep comes back cleared.
    if (!rule.kept()) {
      // Such a field loads as rule.cleared, even though the ini still holds the saved number.
      EXPECT_EQ(back.number, rule.cleared) << rule.config.name;
      continue;
    }
    EXPECT_EQ(back.number, saved.number) << rule.config.name;
    EXPECT_EQ(back.time, saved.time) << rule.config.name;
  }
}

// Each range test runs three times: every field at its minimum, at its maximum, and with modes at
// the automatic item.
INSTANTIATE_TEST_SUITE_P(Ends, ControllerFieldRangeTest,
                         ::testing::Values("minimum", "maximum", "automatic by time"));

}  // namespace
}  // namespace tablo::link
