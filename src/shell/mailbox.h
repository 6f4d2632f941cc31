// Events on their way to the page. Progress is sent many times a second from worker
// threads; handing each event to the page as its own script would keep the main loop
// busy with evaluations while the window has frames to draw. Events wait here instead,
// and the shell hands everything that waits to the page in one script per turn of the
// main loop.
//
// What may be left out: a "setup://progress" is superseded by a later one of the same
// `source`, an "audio://progress" by a later one of the same `reciter`; the page shows
// only the latest of those anyway. Every other event ("player://state",
// "player://error", "setup://waiting", any name not in that list, and a progress
// event without its key) is kept, in the order it was posted.
//
// Threads: post() from any thread (the main loop too); drain() on the main loop, by
// the shell's idle callback and before anything else it sends the page (a command's
// answer, a script), so that nothing overtakes an event posted before it. Free of
// GTK on purpose.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumara {

struct MailboxEvent {
  std::string name;
  nlohmann::ordered_json payload;
  // [name, payload] as JSON, escaped to stand inside a script's string literal.
  std::string text;
};

// The key under which `name` with `payload` supersedes an earlier event with the same
// key; nullopt when the event must not be left out.
std::optional<std::string> coalescing_key(const std::string& name,
                                          const nlohmann::ordered_json& payload);

class EventMailbox {
 public:
  // Adds an event. True when the box was empty before: the caller then arranges one
  // drain on the main loop (later posts join the same drain).
  bool post(std::string name, nlohmann::ordered_json payload);

  // Takes everything that waits, in the order it was posted, without the events a
  // later one superseded (a superseding event takes its own place in the order, so
  // the page sees the sequence it would have seen, less the superseded events). The
  // box is empty afterwards.
  std::vector<MailboxEvent> drain();

 private:
  std::mutex mutex_;
  std::list<MailboxEvent> waiting_;
  std::map<std::string, std::list<MailboxEvent>::iterator> latest_;  // by coalescing key
};

// One script that hands `events` (as drained) to the page's event entry point in order;
// a failure of one does not keep the next ones from the page. The events travel as one
// JSON text: the page parses that far faster than the same data written as script.
std::string batch_script(const std::vector<MailboxEvent>& events);

}  // namespace lumara
