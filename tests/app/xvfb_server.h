// A private X server (Xvfb) for one test, so the program can be seen starting on a display without
// depending on the machine's own. No window manager runs on it.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

namespace ravelko::testing {

class XvfbServer {
 public:
  static constexpr const char* kProgram = "/usr/bin/Xvfb";

  static bool Available() { return ::access(kProgram, X_OK) == 0; }

  // Starts the server on a free display number; display() is empty when it did not start.
  XvfbServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);  // -displayfd 3: the server writes its display number there when ready
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(kProgram, kProgram, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGCONT);  // a stopped server takes its SIGTERM only once it goes on
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }

  // Stops the server (SIGSTOP): it keeps its socket, so clients still connect, but answers none.
  // Returns once the server has stopped: a signal takes effect only when the server next runs, and
  // on a busy machine it could still answer a client before that.
  void Stop() const {
    if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0) return;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace ravelko::testing
