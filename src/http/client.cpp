/*
 * Sets up libcurl for an HttpClient: a one-time global init, a share handle whose DNS and TLS
 * session caches are guarded by one mutex per lock kind, and a pool of idle multi/easy handle
 * pairs. make() initialises libcurl, builds Shared on the heap and takes and gives back one pair,
 * so the pool starts with one session. Callers take() a session and give_back() it afterwards.
 * CurlSession moves hand both handles over and null the source, so exactly one object cleans each
 * pair up.
 */
#include <curl/curl.h>

#include <mutex>
#include <utility>

#include "http/fetch.h"
#include "http/session.h"

namespace lumara {
namespace {

CURLcode global_init() {
  // A function-local static is initialised once, even across threads, so curl_global_init runs on
  // the first call only. A failure is kept too, and every later make() reports the same code.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  return code;
}

void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  // libcurl passes the kind of shared data being locked, and that kind picks the mutex. Shared and
  // single access both take the same exclusive mutex.
  static_cast<HttpClient::Shared*>(user)->locks.at(static_cast<size_t>(data)).lock();
}

void unlock_shared(CURL*, curl_lock_data data, void* user) {
  static_cast<HttpClient::Shared*>(user)->locks.at(static_cast<size_t>(data)).unlock();
}

}  // namespace

CurlSession::CurlSession(CurlSession&& other) noexcept
    : multi_(std::exchange(other.multi_, nullptr)), easy_(std::exchange(other.easy_, nullptr)) {}

CurlSession& CurlSession::operator=(CurlSession&& other) noexcept {
  if (this != &other) {
    // Releases this object's own pair before taking the other's; without it they would leak. The
    // self-check above keeps a self-move from destroying the handles it is about to take.
    reset();
    multi_ = std::exchange(other.multi_, nullptr);
    easy_ = std::exchange(other.easy_, nullptr);
  }
  return *this;
}

CurlSession::~CurlSession() {
  reset();
}

void CurlSession::reset() {
  // exchange nulls each field as it is cleaned up, so a later reset, such as the destructor's,
  // does nothing.
  if (easy_ != nullptr) curl_easy_cleanup(std::exchange(easy_, nullptr));
  if (multi_ != nullptr) curl_multi_cleanup(std::exchange(multi_, nullptr));
}

HttpClient::Shared::Shared() : share(curl_share_init()) {
  // With no share handle the object stays half-built; make() checks for the null and the
  // destructor skips the cleanup.
  if (share == nullptr) return;
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_shared);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_shared);
  // libcurl hands `this` back to the lock callbacks, so a Shared must stay at one address. Copies
  // are deleted, and make() keeps it behind a unique_ptr.
  curl_share_setopt(share, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

HttpClient::Shared::~Shared() {
  // The easy handles refer to the share: they go first.
  idle_.clear();
  if (share != nullptr) curl_share_cleanup(share);
}

CurlSession HttpClient::Shared::take() {
  {
    // The scope ends before the handles are created, so making a new pair does not hold the pool
    // lock.
    std::lock_guard lock(idle_lock_);
    if (!idle_.empty()) {
      CurlSession session = std::move(idle_.back());
      idle_.pop_back();
      return session;
    }
  }
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  // Both handles or neither: a half-made pair is released and an empty session is returned, which
  // tests false.
  if (multi == nullptr || easy == nullptr) {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    return {};
  }
  return {multi, easy};
}

void HttpClient::Shared::give_back(CurlSession session) {
  std::lock_guard lock(idle_lock_);
  // The pool has no bound: every session given back stays until Shared is destroyed.
  idle_.push_back(std::move(session));
}

Result<std::shared_ptr<HttpClient>> HttpClient::make(TimeLimit kind,
                                                     std::chrono::milliseconds limit) {
  if (CURLcode code = global_init(); code != CURLE_OK) {
    return fail(CoreError::coded(ErrorCode::Network, curl_easy_strerror(code)));
  }
  auto shared = std::make_unique<Shared>();
  if (shared->share == nullptr) {
    return fail(CoreError::coded(ErrorCode::Network, "cannot set up the HTTP client"));
  }
  // A probe that the handles can be made at all; it becomes the first idle session.
  CurlSession first = shared->take();
  if (!first) return fail(CoreError::coded(ErrorCode::Network, "cannot set up the HTTP client"));
  shared->give_back(std::move(first));
  // The constructor is private, so make_shared cannot reach it and plain new is used.
  return std::shared_ptr<HttpClient>(new HttpClient(kind, limit, std::move(shared)));
}

HttpClient::HttpClient(TimeLimit kind, std::chrono::milliseconds limit,
                       std::unique_ptr<Shared> shared)
    : kind_(kind), limit_(limit), shared_(std::move(shared)) {}

HttpClient::~HttpClient() = default;

}  // namespace lumara
