#include "shell_x11/connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "shell_x11/line.h"

namespace {

// Prepared before they may be needed, so that the handlers only write.
TLine lostLine;
TLine deadlineLine;
std::string programTitle;
int reportFd = STDERR_FILENO;  // standard error, also while Xlib's is caught

// One line on standard error, the program's title first.
void Report(std::string_view text) { TLine().Name(programTitle).Text(": ").Text(text).Write(reportFd); }

// A termination signal ends the program where it is, with 0. It may come
// while Xlib waits for a server that does not answer (Xlib waits again after
// a signal), and nothing needs saving: the server lets go of the windows,
// and the shared memory is already marked for removal.
void EndAsked(int /*signal*/) { _exit(0); }

// Connecting took longer than its deadline.
void ConnectingTooLong(int /*signal*/) {
  deadlineLine.Write(reportFd);
  _exit(1);
}

// Xlib calls this when the connection is gone and ends the process if it
// returns. Nothing may run on the dead connection any more.
int ConnectionLost(Display* /*display*/) {
  lostLine.Write(reportFd);
  _exit(1);
}

// The error trap in force, if any: the first error of its requests.
bool trapping = false;
unsigned long trapSerial = 0;
XErrorEvent trapped{};
bool anyTrapped = false;

std::array<char, 160> ErrorText(Display* display, const XErrorEvent& error) {
  std::array<char, 160> text{};
  XGetErrorText(display, error.error_code, text.data(), static_cast<int>(text.size()));
  return text;
}

// Errors of one kind (error and request) come again and again when another
// client has taken something of the program's: each kind is written a few
// times, then no more.
constexpr int kSameErrorLines = 3;
struct TErrorKind {
  int Code = -1, Request = 0, Minor = 0, Seen = 0;
};
std::array<TErrorKind, 16> errorKinds{};

int& SeenBefore(const XErrorEvent& error) {
  for (TErrorKind& kind : errorKinds) {
    if (kind.Code == error.error_code && kind.Request == error.request_code && kind.Minor == error.minor_code) {
      return kind.Seen;
    }
  }
  TErrorKind& fresh = *std::min_element(errorKinds.begin(), errorKinds.end(),
                                        [](const TErrorKind& a, const TErrorKind& b) { return a.Seen < b.Seen; });
  fresh = {error.error_code, error.request_code, error.minor_code, 0};
  return fresh.Seen;
}

XID lostGc = None;

// Xlib's own handler writes five lines and ends the program; an error of
// ours is a line, and the animation goes on.
int ErrorArrived(Display* display, XErrorEvent* error) {
  if (trapping && error->serial >= trapSerial) {
    if (!anyTrapped) trapped = *error;
    anyTrapped = true;
    return 0;
  }
  if (error->error_code == BadGC) lostGc = error->resourceid;
  const int seen = ++SeenBefore(*error);
  if (seen > kSameErrorLines + 1) return 0;
  TLine()
      .Name(programTitle)
      .Text(": X error: ")
      .Text(ErrorText(display, *error).data())
      .Text(" (request ")
      .Number(error->request_code)
      .Text(".")
      .Number(error->minor_code)
      .Text(seen > kSameErrorLines ? "), again: not written again" : ")")
      .Write(reportFd);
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

Display* OpenDisplay(const std::string& title) {
  programTitle = title;
  const char* name = XDisplayName(nullptr);
  const std::string shown = *name != '\0' ? name : "(DISPLAY is not set)";
  lostLine = TLine().Name(title).Text(": Lost the connection to the display ").Name(name);
  deadlineLine = TLine()
                     .Text("Application Error: Cannot open the display ")
                     .Name(shown)
                     .Text(": no answer within ")
                     .Number(kConnectSeconds)
                     .Text(" s");
  // An authority file that is a device (/dev/zero, a terminal) would be read
  // until the deadline: refused at once, by name. No authority (/dev/null)
  // and a pipe (XAUTHORITY=<(...)) are fine.
  const char* authority = std::getenv("XAUTHORITY");
  struct stat file {}, none {};
  if (authority != nullptr && stat(authority, &file) == 0) {
    if (S_ISCHR(file.st_mode) && !(stat("/dev/null", &none) == 0 && none.st_rdev == file.st_rdev)) {
      throw std::runtime_error("Cannot open the display " + shown + ": its authority file (XAUTHORITY) " +
                               authority + " is a device");
    }
    // A pipe may be what is not answering: the deadline's line names it too.
    if (S_ISFIFO(file.st_mode)) {
      deadlineLine.Text(" from the display or from its authority file (XAUTHORITY) ").Name(authority).Text(", a pipe");
    }
  }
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
  std::signal(SIGALRM, ConnectingTooLong);
  alarm(kConnectSeconds);
  errno = 0;
  Display* display = XOpenDisplay(nullptr);
  const int why = errno;
  alarm(0);
  std::signal(SIGALRM, SIG_DFL);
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
    // Where Xlib says nothing, the system's reason (too many files open, no
    // memory, the connection refused).
    if (said.empty() && why != 0) said = why == ENOMEM ? "Out of memory" : std::strerror(why);
    const std::string what = "Cannot open the display " + shown;
    throw std::runtime_error(said.empty() ? what : what + ": " + said);
  }
  if (!said.empty()) Report(said);
  return display;
}

void WaitForEvents(Display* display, int milliseconds) {
  // Xlib may already hold events that came in with a reply; XPending also
  // sends what is still buffered, before the sleep.
  if (XPending(display) > 0) return;
  pollfd wake{ConnectionNumber(display), POLLIN, 0};
  poll(&wake, 1, milliseconds);
}

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool GcLost(GC gc) {
  if (lostGc == None || lostGc != XGContextFromGC(gc)) return false;
  lostGc = None;
  return true;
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
  return anyTrapped ? std::string(ErrorText(display_, trapped).data()) : std::string();
}
