// What the recitation downloads share with the rest of the program: the reciter whose
// download runs and the last download failure, each behind its own short lock; neither
// lock is held across a wait. Owned by the core's States (one for the process).
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumara {

struct AudioJobs {
  std::mutex running_mutex;
  std::optional<std::string> running;  // reciter id of the running job
  std::mutex failure_mutex;
  std::optional<nlohmann::ordered_json> last_failure;  // {reciter, code, detail}
};

}  // namespace lumara
