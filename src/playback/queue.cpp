/*
 * Turns the queue JSON into QueueItems and holds the wrapping rules for moving to the next or
 * previous item.
 */
#include "playback/player.h"

#include <limits>

namespace lumara {
namespace {

// Accepts only unsigned JSON integers up to 65535; negatives, fractions and strings are refused.
std::optional<std::uint16_t> u16_of(const nlohmann::ordered_json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto n = value.get<std::uint64_t>();
  if (n > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

// Arrays need exactly three elements; objects need all three keys, and extra keys are ignored.
std::optional<QueueItem> item_of(const nlohmann::ordered_json& value) {
  const nlohmann::ordered_json* parts[3] = {nullptr, nullptr, nullptr};
  if (value.is_array() && value.size() == 3) {
    for (std::size_t i = 0; i < 3; ++i) parts[i] = &value[i];
  } else if (value.is_object()) {
    const char* keys[3] = {"surah", "ayah", "intro"};
    for (std::size_t i = 0; i < 3; ++i) {
      auto found = value.find(keys[i]);
      if (found == value.end()) return std::nullopt;
      parts[i] = &*found;
    }
  } else {
    return std::nullopt;
  }
  auto surah = u16_of(*parts[0]);
  auto ayah = u16_of(*parts[1]);
  if (!surah || !ayah || !parts[2]->is_boolean()) return std::nullopt;
  return QueueItem{*surah, *ayah, parts[2]->get<bool>()};
}

}  // namespace

Result<std::vector<QueueItem>> queue_items_from_json(const nlohmann::ordered_json& items) {
  // One bad item fails the whole queue; an empty array gives an empty queue.
  if (!items.is_array()) return fail(CoreError::invalid("bad queue item"));
  std::vector<QueueItem> out;
  out.reserve(items.size());
  for (const auto& value : items) {
    auto item = item_of(value);
    if (!item) return fail(CoreError::invalid("bad queue item"));
    out.push_back(*item);
  }
  return out;
}

// e.g. count 3: index 2 goes to 0 with repeat and to nothing without; count 0 always gives
// nothing.
std::optional<std::size_t> next_index(std::size_t index, std::size_t count, bool repeat) {
  if (index + 1 < count) return index + 1;
  if (repeat && count > 0) return 0;
  return std::nullopt;
}

// At 0 it stays 0 without repeat and goes to count − 1 with it; count 0 gives 0.
std::size_t previous_index(std::size_t index, std::size_t count, bool repeat) {
  if (index > 0) return index - 1;
  if (repeat && count > 0) return count - 1;
  return 0;
}

}  // namespace lumara
