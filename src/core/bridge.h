// The command bridge: a table of named commands, argument decoding by key, and the
// answer each call gets (a JSON value, an error object, or a plain refusal text).
//
// Threads: call() runs on the main loop. A synchronous command runs and answers
// before call() returns; a task command runs on the worker pool and answers from
// there, so the window's side must hand the answer back to its own thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/tasks.h"

namespace lumara {

using Json = nlohmann::ordered_json;

// A result already written as compact JSON text (core/json_text.h), handed to the
// window as it is.
struct RawJson {
  std::string text;
};

struct Reply {
  enum class Kind : std::uint8_t { Ok, Error, Refused };
  Kind kind = Kind::Ok;
  Json value;        // the result (Ok without `raw`) or the {code, detail} object (Error)
  std::string text;  // the refusal (Refused), or the result as JSON text (Ok with `raw`)
  bool raw = false;

  static Reply ok(Json value) { return {Kind::Ok, std::move(value), {}}; }
  static Reply ok(RawJson json) { return {Kind::Ok, nullptr, std::move(json.text), true}; }
  static Reply error(const CoreError& error) { return {Kind::Error, error.to_json(), {}}; }
  static Reply refused(std::string text) { return {Kind::Refused, nullptr, std::move(text)}; }
  template <class T>
  static Reply from(Result<T> outcome) {
    return outcome ? ok(std::move(*outcome)) : error(outcome.error());
  }

  // The result as a JSON value (Ok), parsing it when it came as text.
  Json result() const { return raw ? Json::parse(text) : value; }
};

// Decoding of one argument from its JSON value; nullopt means a wrong type or range.
// Subsystems add specialisations for their own argument types.
template <class T, class Enable = void>
struct Decode;

template <class T>
struct Decode<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr const char* expected =
      std::is_unsigned_v<T> ? "an unsigned integer" : "an integer";
  static std::optional<T> from(const Json& value) {
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
      return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
      const auto n = value.get<std::int64_t>();
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return std::nullopt;
      if (n > 0 &&
          static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
      return static_cast<T>(n);
    }
    return std::nullopt;
  }
};

template <>
struct Decode<bool> {
  static constexpr const char* expected = "a boolean";
  static std::optional<bool> from(const Json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
  }
};

template <>
struct Decode<std::string> {
  static constexpr const char* expected = "a string";
  static std::optional<std::string> from(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  }
};

// Any JSON value, for arguments whose shape the command checks itself.
template <>
struct Decode<Json> {
  static constexpr const char* expected = "a JSON value";
  static std::optional<Json> from(const Json& value) { return value; }
};

template <class T>
struct Decode<std::vector<T>> {
  static constexpr const char* expected = "a list";
  static std::optional<std::vector<T>> from(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = Decode<T>::from(element);
      if (!item) return std::nullopt;
      out.push_back(std::move(*item));
    }
    return out;
  }
};

// An argument of type std::optional<T> may be left out or given as null (nullopt then);
// any other value is decoded as a T.
template <class T>
struct OptionalArgument {
  using Value = T;
  static constexpr bool optional = false;
};
template <class T>
struct OptionalArgument<std::optional<T>> {
  using Value = T;
  static constexpr bool optional = true;
};

// The decoded argument types of a command handler, read off its call operator: all its
// parameters but the last `trailing` ones (a task's Complete callback), decayed, and
// the array of keys that names them.
template <class Run, std::size_t trailing = 0>
struct Parameters : Parameters<decltype(&Run::operator()), trailing> {};
template <class C, class R, class... A, std::size_t trailing>
struct Parameters<R (C::*)(A...), trailing> : Parameters<R (C::*)(A...) const, trailing> {};
template <class C, class R, class... A, std::size_t trailing>
struct Parameters<R (C::*)(A...) const, trailing> {
  static_assert(sizeof...(A) >= trailing);
  static constexpr std::size_t count = sizeof...(A) - trailing;
  template <std::size_t... I>
  static auto pick(std::index_sequence<I...>)
      -> std::tuple<std::decay_t<std::tuple_element_t<I, std::tuple<A...>>>...>;
  using Values = decltype(pick(std::make_index_sequence<count>{}));
  using Keys = std::array<const char*, count>;
};

class Bridge {
 public:
  using Done = std::function<void(Reply)>;
  using Complete = std::function<void(Result<Json>)>;

  // Registers a command that runs at once on the main loop. `run` takes the decoded
  // arguments in the order of `keys` (their types are read off `run`) and returns the
  // result or a CoreError.
  template <class Run>
  void sync(std::string name, typename Parameters<Run>::Keys keys, Run run) {
    using Values = typename Parameters<Run>::Values;
    add(name, false, [name, keys, run](const Json& args, Done done) {
      Values values;
      if (auto refusal = decode_all(name, keys, args, values); !refusal.empty()) {
        return done(Reply::refused(std::move(refusal)));
      }
      done(Reply::from(std::apply(run, std::move(values))));
    });
  }

  // Registers a command that runs as a task on the worker pool. `run` takes the
  // decoded arguments followed by a Complete callback that it calls exactly once,
  // possibly later (after waiting for a lock, say).
  template <class Run>
  void task(std::string name, typename Parameters<Run, 1>::Keys keys, Run run) {
    using Values = typename Parameters<Run, 1>::Values;
    add(name, true, [this, name, keys, run](const Json& args, Done done) {
      Values values;
      if (auto refusal = decode_all(name, keys, args, values); !refusal.empty()) {
        return done(Reply::refused(std::move(refusal)));
      }
      pool_.post([run, values = std::move(values), done = std::move(done)]() mutable {
        Complete complete = [done](Result<Json> outcome) { done(Reply::from(std::move(outcome))); };
        std::apply(run, std::tuple_cat(std::move(values), std::make_tuple(std::move(complete))));
      });
    });
  }

  explicit Bridge(TaskPool& pool) : pool_(pool) {}

  // Answers a call. `args` must be a JSON object; anything else is refused.
  void call(std::string_view name, const Json& args, Done done) const;
  // Parses `args_text` as JSON first; unparsable text is refused.
  void call_text(std::string_view name, std::string_view args_text, Done done) const;

  bool has(std::string_view name) const { return commands_.contains(std::string(name)); }
  bool is_task(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  using Handler = std::function<void(const Json& args, Done done)>;
  struct Command {
    bool task;
    Handler handler;
  };

  void add(const std::string& name, bool task, Handler handler);

  template <class... Params, size_t... I>
  static std::string decode_each(const std::string& name,
                                 const std::array<const char*, sizeof...(Params)>& keys,
                                 const Json& args, std::tuple<Params...>& out,
                                 std::index_sequence<I...>) {
    std::string refusal;
    auto one = [&](auto& slot, const char* key) {
      if (!refusal.empty()) return;
      using Argument = OptionalArgument<std::decay_t<decltype(slot)>>;
      using T = typename Argument::Value;
      auto found = args.find(key);
      if (Argument::optional && (found == args.end() || found->is_null())) return;
      if (found == args.end()) {
        refusal = "command " + name + " missing required key " + key;
        return;
      }
      auto value = Decode<T>::from(*found);
      if (!value) {
        refusal = "invalid args `" + std::string(key) + "` for command `" + name + "`: expected " +
                  Decode<T>::expected + " in range, got " + found->dump();
        return;
      }
      slot = std::move(*value);
    };
    (one(std::get<I>(out), keys[I]), ...);
    (void)one;  // commands without arguments expand nothing above
    return refusal;
  }

  template <class... Params>
  static std::string decode_all(const std::string& name,
                                const std::array<const char*, sizeof...(Params)>& keys,
                                const Json& args, std::tuple<Params...>& out) {
    return decode_each<Params...>(name, keys, args, out, std::index_sequence_for<Params...>{});
  }

  TaskPool& pool_;
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace lumara
