// Compact JSON text written straight from values as they are read, for the large
// answers the window asks for often (a whole surah with its tajweed spans): building a
// JSON tree first and then printing it costs several times more than the query.
//
// The text is what nlohmann's compact dump() prints for the same value (non-ASCII
// characters as UTF-8, the same escapes); bytes that are not UTF-8 become U+FFFD.
//
// Threads: a value type; use one writer from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

// Appends `text` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view text);

class JsonText {
 public:
  JsonText& begin_object() { return open('{'); }
  JsonText& end_object() { return close('}'); }
  JsonText& begin_array() { return open('['); }
  JsonText& end_array() { return close(']'); }
  // Inside an object: the key of the next value. Keys are the program's own names
  // (letters, digits, "_"), so they are written without escaping.
  JsonText& key(std::string_view name);
  JsonText& value(std::string_view text);
  JsonText& value(const char* text) { return value(std::string_view(text)); }
  JsonText& value(std::int64_t number);
  JsonText& boolean(bool flag);  // not an overload: a pointer or integer must not become one
  JsonText& null();
  // A value that is already JSON text (written by append_json_string, say).
  JsonText& json(std::string_view text);

  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  std::string take() { return std::move(out_); }

 private:
  JsonText& open(char bracket);
  JsonText& close(char bracket);
  void next_value();  // the comma before a value that is not the first of its container

  std::string out_;
  std::vector<bool> empty_;  // per open container: nothing in it yet
  bool after_key_ = false;
};

}  // namespace lumara
