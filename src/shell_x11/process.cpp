#include "shell_x11/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <exception>

#include "shell_x11/line.h"
#include "toolkit/error_message.h"

namespace {

std::string title = "strelka";
int linesFd = STDERR_FILENO;

// A termination signal ends the program where it is, with 0. It may come
// while the program waits on a server that does not answer, and nothing
// needs saving: the server lets go of the windows, and the shared memory is
// already marked for removal.
void EndAsked(int /*signal*/) { _exit(0); }

// The C++ runtime ends the program here when it cannot make an exception
// at all: its reserve for that was never made, because memory was refused
// from the start. The one thing then known is that memory ran out.
[[noreturn]] void NoMemoryForExceptions() {
  if (std::current_exception()) {
    // An error nothing caught (nothing should leave a handler): its own
    // words are not to be had without allocating.
    TLine().Name(title).Text(": an error ended the program").Write(linesFd);
  } else {
    TLine().Text("Application Error: ").Text(kOutOfMemory).Write(linesFd);
  }
  _exit(1);
}

// In place before anything can throw: the first thing the program
// allocates may be refused.
[[maybe_unused]] const bool terminateHandled = (std::set_terminate(NoMemoryForExceptions), true);

}  // namespace

void PrepareProcess(const std::string& programTitle) {
  title = programTitle;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number: this one.
      if (open("/dev/null", O_RDWR) == -1) break;
    }
  }
  // A write that fails (a dead pipe, a file past its size limit) is an
  // error, never the program's death.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction was {};
    sigaction(signal, nullptr, &was);
    if (signal != SIGTERM && was.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = EndAsked;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

const std::string& ProgramTitleOfLines() { return title; }

int LinesFd() { return linesFd; }
void SetLinesFd(int fd) { linesFd = fd; }

void Report(std::string_view text) { TLine().Name(title).Text(": ").Text(text).Write(linesFd); }

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
