/*
 * Runs one HTTP GET on a pooled libcurl easy handle, driven through its multi handle on the
 * calling thread. perform_get takes a session from the client's shared pool, builds the Accept and
 * optional Range headers, and has configure point on_header and on_body at a TransferState on
 * perform_get's stack. on_header keeps the Content-Range of the latest response. on_body hands the
 * head to the sink once and then forwards each chunk; a sink error or a stop is kept in
 * state.abort and the callback returns 0 so libcurl ends the transfer. The loop polls until
 * libcurl reports a result, an abort is set or the read limit passes, and the session goes back to
 * the pool before the outcome becomes a Result.
 */
#include "http/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

#include "http/session.h"

namespace lumara {
namespace {

using Clock = std::chrono::steady_clock;

// Strips C-locale white space from both ends; the unsigned char cast keeps bytes above 0x7F from
// reaching isspace as negative values.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Strings of different lengths never compare equal; equal lengths are compared byte by byte after
// tolower in the C locale.
bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// What the callbacks of one transfer share with perform_get.
struct TransferState {
  CURL* easy = nullptr;
  BodySink* sink = nullptr;
  std::stop_token stop;
  // Of the response whose head is arriving or has arrived (redirects start a new one).
  std::optional<std::string> content_range;
  bool head_given = false;
  std::optional<CoreError> abort;  // why the transfer was ended early
  // Both callbacks refresh this, and perform_get measures quiet time against it under a read
  // limit; it starts at construction, so time spent connecting counts as quiet.
  Clock::time_point last_data = Clock::now();

  // Hands the head to the sink once; false when the sink refuses it.
  bool give_head() {
    // The flag is set before the sink is called, so a later call returns true without calling
    // on_head again, even after a refusal.
    if (head_given) return true;
    head_given = true;
    ResponseHead head;
    // Read when the first body byte (or the end) arrives, so after redirects this is the final
    // response's code.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    head.content_range = content_range;
    // libcurl reports -1 when no length is known; only a non-negative value becomes
    // content_length.
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      head.content_length = static_cast<std::uint64_t>(length);
    }
    if (auto error = sink->on_head(head)) {
      abort = std::move(error);
      return false;
    }
    return true;
  }
};

// libcurl calls this once per header line, CRLF included (trim removes it); returning anything
// other than total would end the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  const size_t total = size * count;
  state.last_data = Clock::now();
  const std::string_view line(data, total);
  // Each status line clears the value, so a Content-Range sent with a redirect or a 1xx never
  // carries over to the final response.
  if (line.starts_with("HTTP/")) {
    // A new response begins (an interim 1xx, a redirect, or the final one).
    state.content_range.reset();
    return total;
  }
  const size_t colon = line.find(':');
  // The blank line that ends a head has no colon and is skipped here.
  if (colon == std::string_view::npos) return total;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trim(line.substr(colon + 1));
  if (iequals(name, "Content-Range")) {
    state.content_range = std::string(value);
  }
  return total;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  const size_t total = size * count;
  state.last_data = Clock::now();
  if (state.stop.stop_requested()) {
    state.abort = stopped_error();
    return 0;
  }
  if (!state.give_head()) return 0;
  // A zero-length call returns 0, which equals total, so libcurl does not treat it as a failure.
  if (total == 0) return 0;
  if (auto error = state.sink->on_chunk(std::string_view(data, total))) {
    state.abort = std::move(error);
    return 0;
  }
  return total;
}

CoreError network_error(const std::string& url, std::string_view text) {
  return CoreError::coded(ErrorCode::Network, url + ": " + std::string(text));
}

std::string describe_limit(std::chrono::milliseconds limit) {
  // For example, 30000 ms gives "30 s" and 1500 ms gives "1500 ms".
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// Runs after curl_easy_reset, so every option a pooled handle needs is set anew here; redirects
// are followed up to 10 times and only over http or https.
void configure(CURL* easy, const HttpClient& client, const std::string& url, curl_slist* headers,
               TransferState& state, char* error_text) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, ClientAccess::shared(client).share);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent.data());  // a literal: NUL-terminated
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  // With TimeLimit::Total the limit covers the whole transfer; otherwise it bounds only the
  // connect phase.
  const long limit_ms = static_cast<long>(client.limit().count());
  if (client.kind() == TimeLimit::Total) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit_ms);
  } else {
    // No total: the read limit is watched by perform_get, connecting included.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limit_ms);
  }
}

}  // namespace

CoreError stopped_error() {
  return CoreError::coded(ErrorCode::DownloadStopped, "");
}

Result<void> perform_get(const HttpClient& client, const std::string& url,
                         std::optional<std::uint64_t> range_from, BodySink& sink,
                         std::stop_token stop) {
  if (stop.stop_requested()) return fail(stopped_error());
  HttpClient::Shared& shared = ClientAccess::shared(client);
  CurlSession session = shared.take();
  if (!session) return fail(network_error(url, "cannot set up the HTTP client"));
  CURL* easy = session.easy();
  CURLM* multi = session.multi();
  // Clears options left by the handle's previous transfer; libcurl keeps its live connections and
  // caches across a reset.
  curl_easy_reset(easy);

  curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
  std::string range;
  // A start of 0 sends no Range header, the same request as no range; 1024 gives "Range:
  // bytes=1024-".
  if (range_from && *range_from > 0) {
    range = "Range: bytes=" + std::to_string(*range_from) + "-";
    if (headers != nullptr) headers = curl_slist_append(headers, range.c_str());
  }
  // Catches a failed first append, and also a second append that was skipped because the first had
  // failed.
  if (headers == nullptr) return fail(network_error(url, "out of memory"));
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          curl_slist_free_all);

  TransferState state;
  state.easy = easy;
  state.sink = &sink;
  state.stop = stop;
  // Zero-filled, so an empty first byte later means libcurl wrote no message.
  std::array<char, CURL_ERROR_SIZE> error_text{};
  configure(easy, client, url, headers, state, error_text.data());

  const bool read_limit = client.kind() == TimeLimit::Read;
  const auto limit = client.limit();
  std::optional<CURLcode> outcome;
  if (CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) {
    return fail(network_error(url, curl_multi_strerror(added)));
  }
  {
    // A stop wakes the poll below at once instead of at its next timeout.
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    for (;;) {
      int running = 0;
      if (CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK) {
        state.abort = network_error(url, curl_multi_strerror(code));
        break;
      }
      int left = 0;
      // Only this easy handle is on the multi handle, so any CURLMSG_DONE is this transfer's
      // result.
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) outcome = message->data.result;
      }
      if (state.abort || outcome || running == 0) break;
      if (stop.stop_requested()) {
        state.abort = stopped_error();
        break;
      }
      // Polling waits at most a second. Under a read limit it waits only until the limit would
      // pass: limit 30 s and 29.4 s quiet gives 600 ms.
      auto wait = std::chrono::milliseconds(1000);
      if (read_limit) {
        const auto quiet =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state.last_data);
        if (quiet >= limit) {
          state.abort = network_error(url, "no data received for " + describe_limit(limit));
          break;
        }
        wait = std::min(wait, limit - quiet);
      }
      if (CURLMcode code =
              curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
          code != CURLM_OK) {
        state.abort = network_error(url, curl_multi_strerror(code));
        break;
      }
    }
  }
  // ERRORBUFFER points at error_text and HTTPHEADER at header_list, and both die with this call,
  // so they are cleared before the handle goes back to the pool.
  curl_multi_remove_handle(multi, easy);
  // The handles go back with their connections; an unfinished transfer's connection is
  // closed by libcurl, not reused.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  shared.give_back(std::move(session));

  // An abort comes first: the sink's or the stop's error replaces the write error libcurl reports
  // after a callback returned 0.
  if (state.abort) return fail(std::move(*state.abort));
  if (!outcome) return fail(network_error(url, "the transfer ended without a result"));
  if (*outcome != CURLE_OK) {
    // libcurl's own message is preferred to the generic text for the code.
    const std::string_view text =
        error_text[0] != '\0' ? std::string_view(error_text.data()) : curl_easy_strerror(*outcome);
    return fail(network_error(url, text));
  }
  // An empty body never reached on_body: the head is handed over now.
  if (!state.give_head()) return fail(std::move(*state.abort));
  return {};
}

}  // namespace lumara
