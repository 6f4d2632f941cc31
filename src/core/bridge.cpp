/*
 * Routes each call to its registered handler: call_text parses the argument text, call refuses an
 * unknown name or arguments that are not an object, and otherwise passes the arguments and `done`
 * to the handler, which decodes its keys and answers itself.
 */
#include "core/bridge.h"

#include <stdexcept>

namespace lumara {

// emplace leaves an existing entry untouched and reports false, so registering one name twice
// throws instead of silently replacing the first handler.
void Bridge::add(const std::string& name, bool task, Handler handler) {
  if (!commands_.emplace(name, Command{task, std::move(handler)}).second) {
    throw std::logic_error("command registered twice: " + name);
  }
}

void Bridge::call(std::string_view name, const Json& args, Done done) const {
  auto found = commands_.find(name);
  if (found == commands_.end()) {
    return done(Reply::refused("command " + std::string(name) + " not found"));
  }
  if (!args.is_object()) {
    return done(Reply::refused("command " + std::string(name) + " expects an object of arguments"));
  }
  found->second.handler(args, std::move(done));
}

void Bridge::call_text(std::string_view name, std::string_view args_text, Done done) const {
  // The third argument, false, makes parse return a discarded value instead of throwing on bad
  // text, so no exception can leave `done` unanswered.
  Json args = Json::parse(args_text, nullptr, false);
  if (args.is_discarded()) {
    return done(
        Reply::refused("command " + std::string(name) + " got arguments that are not JSON"));
  }
  call(name, args, std::move(done));
}

bool Bridge::is_task(std::string_view name) const {
  auto found = commands_.find(name);
  return found != commands_.end() && found->second.task;
}

// Names come out in the map's sorted order.
std::vector<std::string> Bridge::names() const {
  std::vector<std::string> out;
  for (const auto& [name, command] : commands_) out.push_back(name);
  return out;
}

}  // namespace lumara
