// One GET request through libcurl, with the body handed to a sink chunk by chunk. The
// fetch operations (fetch.cpp, surah_file.cpp) are sinks; this file knows libcurl, the
// client's time limit and the stop token, and they know nothing of libcurl.
//
// Threads: perform_get runs the whole transfer on its calling thread; the sink's members
// are called on that thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "http/fetch.h"

namespace lumara {

// The head of the final response (after any redirects).
struct ResponseHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // an exact body length, when announced
  std::optional<std::string> content_range;     // the Content-Range value, trimmed
};

class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called once, before the first byte of the body (also when the body is empty). An
  // error ends the request with that error.
  virtual std::optional<CoreError> on_head(const ResponseHead& head) = 0;
  virtual std::optional<CoreError> on_chunk(std::string_view chunk) = 0;
};

// Sends the GET (with "Range: bytes={range_from}-" when given) and feeds the sink. Fails
// with the sink's error, "download_stopped" on a stop, and "network" ("{url}: {text}")
// for anything the transport reports, the client's time limit included.
Result<void> perform_get(const HttpClient& client, const std::string& url,
                         std::optional<std::uint64_t> range_from, BodySink& sink,
                         std::stop_token stop);

CoreError stopped_error();

}  // namespace lumara
