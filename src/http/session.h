// What an HttpClient holds: the name and TLS session caches that all its requests share,
// and the idle transfer handles whose connection caches later requests reuse.
//
// libcurl does not support one connection cache used from several threads at once, so
// connections are kept per handle pair instead: a request takes an idle pair (or makes
// one), runs alone on it, and gives it back with its connections still open.
#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <vector>

#include "http/fetch.h"

namespace lumara {

// A multi handle driving one easy handle; the multi handle owns the connection cache.
class CurlSession {
 public:
  CurlSession() = default;
  CurlSession(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {}
  CurlSession(CurlSession&& other) noexcept;
  CurlSession& operator=(CurlSession&& other) noexcept;
  ~CurlSession();

  CURLM* multi() const { return multi_; }
  CURL* easy() const { return easy_; }
  explicit operator bool() const { return multi_ != nullptr && easy_ != nullptr; }

 private:
  void reset();
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
};

struct HttpClient::Shared {
  Shared();
  ~Shared();
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // An idle session, or a new one (empty when libcurl cannot make one).
  CurlSession take();
  void give_back(CurlSession session);

  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

 private:
  std::mutex idle_lock_;
  std::vector<CurlSession> idle_;
};

struct ClientAccess {
  static HttpClient::Shared& shared(const HttpClient& client) { return *client.shared_; }
};

}  // namespace lumara
