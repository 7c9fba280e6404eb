#pragma once

#include <optional>
#include <string>

#include "link/value_slots.h"

namespace tablo::app {

// What was asked of the tablo.
enum class ExchangeKind {
  Read,          // everything it holds (the read button)
  Write,         // the ten values, the controller settings, then the check (the write button)
  SendSettings,  // the controller settings alone
};

// How an exchange ended.
enum class ExchangeOutcome {
  ReadOk,           // everything read back
  Verified,         // written, and read back as sent
  SettingsTaken,    // the controller acknowledged its settings
  NoTablo,          // discovery found no tablo
  ConnectionError,  // no answer in time, a bad checksum, or the line gone
  DataError,        // "ERROR", a malformed reply, a wrong answer, or values that did not stay
  WrongReply,       // the settings were answered as another command is (a late answer)
  NotSent,          // another exchange held the line: nothing went out
  OneWayLink,       // a read over a one-way link: nothing can come back
  DamagedSlot,      // the write refused: a checked slot holds a damaged line of the data file
};

// The step at which it ended.
enum class ExchangeStep {
  Discovery,  // also a refusal before anything went out
  SendValues,
  SendSettings,
  ReadBack,
  Verify,
};

struct ExchangeResult {
  ExchangeKind kind = ExchangeKind::Read;
  ExchangeOutcome outcome = ExchangeOutcome::NotSent;
  ExchangeStep step = ExchangeStep::Discovery;
  // Fields 1 to 32 as the tablo holds them (the slots as the window shows them after a read);
  // only when they were read back.
  std::optional<link::ValueFieldArray> values = {};
  // The port of the tablo; empty when none was found.
  std::string port = {};
  // DamagedSlot: the first checked slot that holds a damaged line.
  int damaged_slot = 0;

  bool succeeded() const {
    return outcome == ExchangeOutcome::ReadOk || outcome == ExchangeOutcome::Verified ||
           outcome == ExchangeOutcome::SettingsTaken;
  }
};

}  // namespace tablo::app
