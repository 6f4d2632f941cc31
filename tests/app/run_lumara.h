// Runs the built program as a process and collects what it prints (the command-line
// modes' tests).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

#ifdef LUMARA_BINARY
namespace lumara::testing {

namespace fs = std::filesystem;

struct ProcessRun {
  std::vector<std::string> out;  // lines of standard output
  std::string err;
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
};

// Sees each line of standard output as it arrives and may wait for a moment of its
// choosing; true kills the program at once.
using OnLine = std::function<bool(const std::string&)>;

// Runs the program with `args` and the data folder D under `xdg`, the resource folder R
// at `resources`, no display and no QURAN_DEBUG, plus `extra_env` ("NAME=value"). The
// first time `on_line` answers true, the program gets `signal_to_send`.
inline ProcessRun run_lumara(const fs::path& xdg, const fs::path& resources,
                             std::vector<std::string> args, const OnLine& on_line = {},
                             const std::vector<std::string>& extra_env = {},
                             int signal_to_send = SIGKILL) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    for (const char* drop :
         {"XDG_DATA_HOME=", "LUMARA_RESOURCES=", "DISPLAY=", "WAYLAND_DISPLAY=", "QURAN_DEBUG="}) {
      if (entry.starts_with(drop)) goto skip;
    }
    env.push_back(entry);
  skip:;
  }
  env.push_back("XDG_DATA_HOME=" + xdg.string());
  env.push_back("LUMARA_RESOURCES=" + resources.string());
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), LUMARA_BINARY);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  EXPECT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, LUMARA_BINARY, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessRun run;
  if (spawned != 0) {
    ADD_FAILURE() << "could not start " << LUMARA_BINARY;
    close(out_pipe[0]);
    close(err_pipe[0]);
    return run;
  }

  std::string pending;
  bool killed = false;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
        continue;
      }
      if (i == 1) {
        run.err.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(got));
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        run.out.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
        if (!killed && on_line && on_line(run.out.back())) {
          kill(pid, signal_to_send);
          killed = true;
        }
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace lumara::testing
#endif
