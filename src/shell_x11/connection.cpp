#include "shell_x11/connection.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Written from signal handlers, read by the loop's poll.
std::array<int, 2> terminationPipe{-1, -1};
volatile std::sig_atomic_t terminationAsked = 0;

void AskTermination(int /*signal*/) {
  const int saved = errno;
  terminationAsked = 1;
  const char byte = 1;
  const ssize_t written = write(terminationPipe[1], &byte, 1);
  static_cast<void>(written);  // full: a wake-up is pending anyway
  errno = saved;
}

// Prepared before the connection exists, so that the handler only writes.
std::array<char, 512> lostLine{};
std::string programTitle;
int reportFd = STDERR_FILENO;  // standard error, also while Xlib's is caught

void WriteLine(const char* text) {
  const ssize_t written = write(reportFd, text, std::strlen(text));
  static_cast<void>(written);  // nowhere left to report it
}

// Xlib calls this when the connection is gone and ends the process if it
// returns. Nothing may run on the dead connection any more.
int ConnectionLost(Display* /*display*/) {
  WriteLine(lostLine.data());
  _exit(1);
}

// The error trap in force, if any: the first error of its requests.
bool trapping = false;
unsigned long trapSerial = 0;
XErrorEvent trapped{};
bool anyTrapped = false;

std::string ErrorText(Display* display, const XErrorEvent& error) {
  std::array<char, 160> text{};
  XGetErrorText(display, error.error_code, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// Xlib's own handler writes five lines and ends the program; an error of
// ours is a line, and the animation goes on.
int ErrorArrived(Display* display, XErrorEvent* error) {
  if (trapping && error->serial >= trapSerial) {
    if (!anyTrapped) trapped = *error;
    anyTrapped = true;
    return 0;
  }
  std::array<char, 400> line{};
  std::snprintf(line.data(), line.size(), "%s: X error: %s (request %d.%d)\n", programTitle.c_str(),
                ErrorText(display, *error).c_str(), error->request_code, error->minor_code);
  WriteLine(line.data());
  return 0;
}

}  // namespace

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number: this one.
      if (open("/dev/null", O_RDWR) == -1) break;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  if (pipe2(terminationPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("Cannot make a pipe: ") + std::strerror(errno));
  }
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction was {};
    sigaction(signal, nullptr, &was);
    if (signal != SIGTERM && was.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = AskTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

bool TerminationAsked() { return terminationAsked != 0; }

Display* OpenDisplay(const std::string& title) {
  programTitle = title;
  const char* name = XDisplayName(nullptr);
  std::snprintf(lostLine.data(), lostLine.size(), "%s: Lost the connection to the display %s\n", title.c_str(),
                name);
  XSetIOErrorHandler(ConnectionLost);
  XSetErrorHandler(ErrorArrived);
  // Xlib writes why a connection was refused (access denied, say) on
  // standard error itself: that text becomes part of the program's line.
  const int caught = memfd_create("xlib", MFD_CLOEXEC);
  const int saved = caught == -1 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved != -1) {
    reportFd = saved;
    dup2(caught, STDERR_FILENO);
  }
  Display* display = XOpenDisplay(nullptr);
  std::string said;
  if (saved != -1) {
    dup2(saved, STDERR_FILENO);
    reportFd = STDERR_FILENO;
    close(saved);
    std::array<char, 256> text{};
    const ssize_t length = pread(caught, text.data(), text.size() - 1, 0);
    said.assign(text.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())) != 0) said.pop_back();
    for (char& c : said) c = c == '\n' ? ' ' : c;
  }
  if (caught != -1) close(caught);
  if (display == nullptr) {
    std::string what = std::string("Cannot open the display ") + (*name != '\0' ? name : "(DISPLAY is not set)");
    throw std::runtime_error(said.empty() ? what : what + ": " + said);
  }
  if (!said.empty()) WriteLine((programTitle + ": " + said + "\n").c_str());
  return display;
}

void WaitForEvents(Display* display, int milliseconds) {
  // Xlib may already hold events that came in with a reply; XPending also
  // sends what is still buffered, before the sleep.
  if (XPending(display) > 0 || TerminationAsked()) return;
  std::array<pollfd, 2> wake{{{ConnectionNumber(display), POLLIN, 0}, {terminationPipe[0], POLLIN, 0}}};
  poll(wake.data(), wake.size(), milliseconds);
  std::array<char, 16> drained{};
  while (read(terminationPipe[0], drained.data(), drained.size()) > 0) {
  }
}

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

TErrorTrap::TErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);  // earlier errors are not this trap's
  trapping = true;
  trapSerial = NextRequest(display_);
  anyTrapped = false;
}

TErrorTrap::~TErrorTrap() {
  XSync(display_, False);
  trapping = false;
}

std::string TErrorTrap::Sync() {
  XSync(display_, False);
  return anyTrapped ? ErrorText(display_, trapped) : std::string();
}
