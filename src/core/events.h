// Named events from the core to whoever listens: the window, and the printers of
// the command-line modes. Any thread may emit; listeners run on the emitting thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumara {

inline constexpr const char* kSetupProgress = "setup://progress";
// {folder}: another process is setting up the same data folder; this run waits for it.
inline constexpr const char* kSetupWaiting = "setup://waiting";
inline constexpr const char* kAudioProgress = "audio://progress";
inline constexpr const char* kPlayerState = "player://state";
inline constexpr const char* kPlayerError = "player://error";

class Events {
 public:
  // An empty name listens to every event.
  using Listener = std::function<void(const std::string& name, const nlohmann::ordered_json&)>;

  void listen(std::string name, Listener listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back({std::move(name), std::move(listener)});
  }

  void emit(const std::string& name, const nlohmann::ordered_json& payload) const {
    std::vector<Listener> targets;
    {
      std::lock_guard lock(mutex_);
      for (const auto& entry : listeners_) {
        if (entry.name.empty() || entry.name == name) targets.push_back(entry.listener);
      }
    }
    for (const auto& target : targets) target(name, payload);
  }

 private:
  struct Entry {
    std::string name;
    Listener listener;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> listeners_;
};

}  // namespace lumara
