#include "shell/mailbox.h"

#include <string_view>
#include <utility>

#include "core/events.h"
#include "shell/routing.h"

namespace lumara {

namespace {

// The events whose latest value is all the page needs, and the payload field that tells
// their streams apart.
struct Coalescable {
  std::string_view name;
  std::string_view field;
};
constexpr Coalescable kCoalescable[] = {
    {kSetupProgress, "source"},
    {kAudioProgress, "reciter"},
};

}  // namespace

std::optional<std::string> coalescing_key(const std::string& name,
                                          const nlohmann::ordered_json& payload) {
  for (const auto& rule : kCoalescable) {
    if (name != rule.name) continue;
    if (!payload.is_object()) return std::nullopt;
    const auto field = payload.find(rule.field);
    if (field == payload.end() || !field->is_string()) return std::nullopt;
    // The name keeps streams of different events apart; NUL cannot occur in it.
    return name + '\0' + field->get<std::string>();
  }
  return std::nullopt;
}

bool EventMailbox::post(std::string name, nlohmann::ordered_json payload) {
  auto key = coalescing_key(name, payload);
  // Serialised here, on the poster's thread, so that the main loop only joins texts.
  const std::string pair = to_script_json(Json::array({name, payload}));
  std::string text = to_script_json(Json(pair));
  text = text.substr(1, text.size() - 2);
  std::lock_guard lock(mutex_);
  const bool was_empty = waiting_.empty();
  waiting_.push_back({std::move(name), std::move(payload), std::move(text)});
  if (key) {
    auto [slot, added] = latest_.try_emplace(std::move(*key), std::prev(waiting_.end()));
    if (!added) {
      waiting_.erase(slot->second);
      slot->second = std::prev(waiting_.end());
    }
  }
  return was_empty;
}

std::vector<MailboxEvent> EventMailbox::drain() {
  std::list<MailboxEvent> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(waiting_);
    latest_.clear();
  }
  std::vector<MailboxEvent> out;
  out.reserve(taken.size());
  for (auto& event : taken) out.push_back(std::move(event));
  return out;
}

std::string batch_script(const std::vector<MailboxEvent>& events) {
  if (events.empty()) return {};
  std::string list;
  for (const auto& event : events) {
    if (!list.empty()) list += ',';
    list += event.text;
  }
  // Escaping is made character by character, so the escaped pieces joined are the
  // escaped list.
  return "for (const [name, payload] of JSON.parse(\"[" + list +
         "]\")) { try { window.__lumaraEvent && window.__lumaraEvent(name, payload); } "
         "catch (e) { console.error(e); } }";
}

}  // namespace lumara
