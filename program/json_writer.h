#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tablo::app {

// Just enough JSON for one result object: members are written in order, commas come by
// themselves, and strings are escaped as the format requires (bytes of UTF-8 pass as they are).
class JsonWriter {
 public:
  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }

  JsonWriter& key(std::string_view name) {
    separate();
    append_string(name);
    text_ += ':';
    after_key_ = true;
    return *this;
  }
  JsonWriter& value(std::string_view text) {
    separate();
    append_string(text);
    return *this;
  }
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(bool flag) { return raw(flag ? "true" : "false"); }
  JsonWriter& value(int number) { return raw(std::to_string(number)); }
  JsonWriter& null() { return raw("null"); }

  const std::string& text() const { return text_; }

  static std::string escaped(std::string_view text) {
    JsonWriter writer;
    writer.append_string(text);
    return writer.text_;
  }

 private:
  JsonWriter& open(char bracket) {
    separate();
    text_ += bracket;
    first_ = true;
    return *this;
  }
  JsonWriter& close(char bracket) {
    text_ += bracket;
    first_ = false;
    return *this;
  }
  JsonWriter& raw(std::string_view token) {
    separate();
    text_ += token;
    return *this;
  }
  // A comma before every element but the first of its container, none after a key.
  void separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_)
      text_ += ',';
    first_ = false;
  }
  void append_string(std::string_view text) {
    text_ += '"';
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80) {
        // A file name or a line from outside may hold bytes that are no UTF-8: those become
        // U+FFFD, so that the object still parses.
        const std::size_t length = utf8_sequence_length(text.substr(i));
        if (length == 0) {
          text_ += "\\ufffd";
          ++i;
        } else {
          text_.append(text.substr(i, length));
          i += length;
        }
        continue;
      }
      ++i;
      switch (c) {
        case '"':
          text_ += "\\\"";
          break;
        case '\\':
          text_ += "\\\\";
          break;
        case '\n':
          text_ += "\\n";
          break;
        case '\r':
          text_ += "\\r";
          break;
        case '\t':
          text_ += "\\t";
          break;
        default:
          if (byte < 0x20 || byte == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            text_ += code;
          } else {
            text_ += c;
          }
      }
    }
    text_ += '"';
  }
  // The length of the well-formed UTF-8 sequence at the start, or 0.
  static std::size_t utf8_sequence_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned min = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      min = 0x10000;
    } else {
      return 0;
    }
    if (text.size() < length)
      return 0;
    unsigned code = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[k]);
      if ((next & 0xc0) != 0x80)
        return 0;
      code = (code << 6) | (next & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
      return 0;
    return length;
  }

  std::string text_;
  bool first_ = true;
  bool after_key_ = false;
};

}  // namespace tablo::app
