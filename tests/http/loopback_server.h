// A real HTTP server on 127.0.0.1 for the fetching tests, whose handlers decide every
// status, header and byte of the answers.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumara::testing {

class LoopbackServer {
 public:
  LoopbackServer() {
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(5);
    server_.set_write_timeout(5);
    // The server would otherwise answer Range requests itself (slicing bodies and writing
    // its own Content-Range); these tests need to send wrong answers too.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      {
        std::lock_guard lock(lock_);
        paths_.push_back(request.path);
        ranges_.push_back(request.get_header_value("Range"));
        user_agents_.push_back(request.get_header_value("User-Agent"));
        accepts_.push_back(request.get_header_value("Accept"));
        remote_ports_.push_back(request.remote_port);
      }
      const_cast<httplib::Request&>(request).ranges.clear();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Raised when the test ends, so that handlers that hold a response back let go.
  bool stopping() const { return stopping_; }

  // Sleeps up to `time`, less when the test ends.
  void pause(std::chrono::milliseconds time) const {
    const auto until = std::chrono::steady_clock::now() + time;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::size_t requests() const {
    std::lock_guard lock(lock_);
    return paths_.size();
  }
  std::vector<std::string> ranges() const {
    std::lock_guard lock(lock_);
    return ranges_;
  }
  std::vector<std::string> user_agents() const {
    std::lock_guard lock(lock_);
    return user_agents_;
  }
  std::vector<std::string> accepts() const {
    std::lock_guard lock(lock_);
    return accepts_;
  }
  // The client's port of each request: the same port means the same connection.
  std::vector<int> remote_ports() const {
    std::lock_guard lock(lock_);
    return remote_ports_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  std::vector<std::string> paths_;
  std::vector<std::string> ranges_;
  std::vector<std::string> user_agents_;
  std::vector<std::string> accepts_;
  std::vector<int> remote_ports_;
};

}  // namespace lumara::testing
