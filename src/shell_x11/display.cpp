#include "shell_x11/display.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "shell_x11/authority.h"
#include "shell_x11/line.h"
#include "shell_x11/process.h"
#include "toolkit/error_message.h"

namespace {

// Prepared before it may be needed, so that the handler only writes.
TLine deadlineLine;

void ConnectingTooLong(int /*signal*/) {
  deadlineLine.Write(LinesFd());
  _exit(1);
}

[[noreturn]] void Refuse(const std::string& display, const std::string& reason) {
  throw std::runtime_error("Cannot open the display " + display + ": " + reason);
}

std::string ReasonOf(int error) { return error == ENOMEM ? kOutOfMemory : std::strerror(error); }

struct TFd {
  int Fd = -1;
  TFd() = default;
  explicit TFd(int fd) : Fd(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (Fd != -1) close(Fd);
  }
  int Release() { return std::exchange(Fd, -1); }
};

// A local server's socket: its abstract name (Linux), then its file.
int ConnectLocal(int display, bool abstract) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.Fd == -1 || connect(fd.Fd, reinterpret_cast<const sockaddr*>(&address), length) == -1) return -1;
  return fd.Release();
}

// A server on the network (ssh -X's localhost:10 among them): each of the
// host's addresses in turn. `reason` gets why none answered.
int ConnectTcp(const std::string& host, int display, std::string& reason) {
  const int port = 6000 + display;
  if (port > 65535) {
    reason = std::strerror(ECONNREFUSED);
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int looked = getaddrinfo(host.empty() ? "localhost" : host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (looked != 0) {
    reason = looked == EAI_MEMORY ? kOutOfMemory : looked == EAI_SYSTEM ? ReasonOf(errno) : gai_strerror(looked);
    return -1;
  }
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  int error = ECONNREFUSED;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    TFd fd(socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    if (fd.Fd != -1 && connect(fd.Fd, address->ai_addr, address->ai_addrlen) == 0) {
      const int on = 1;
      setsockopt(fd.Fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return fd.Release();
    }
    error = errno;
  }
  reason = ReasonOf(error);
  return -1;
}

// The server's socket, as libxcb would find it: HOST:N over the network; :N
// (or unix:N) on this machine, its abstract name, then its file, then its
// port here. Of several refusals, "connection refused" is the one told.
int ConnectTo(const std::string& host, int display, std::string& reason) {
  if (!host.empty() && host != "unix") return ConnectTcp(host, display, reason);
  int refused = 0, error = 0;
  for (const bool abstract : {true, false}) {
    const int fd = ConnectLocal(display, abstract);
    if (fd != -1) return fd;
    error = errno;
    if (error == ECONNREFUSED) refused = error;
    if (error != ENOENT && error != ECONNREFUSED) break;
  }
  if (host.empty() && (error == ENOENT || error == ECONNREFUSED)) {
    std::string tcp;
    const int fd = ConnectTcp("", display, tcp);
    if (fd != -1) return fd;
  }
  reason = ReasonOf(refused != 0 ? refused : error);
  return -1;
}

// The authority file's name, as libXau takes it.
std::string AuthorityPath() {
  if (const char* file = std::getenv("XAUTHORITY"); file != nullptr) return file;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home) + "/.Xauthority";
  return {};
}

// Its bytes; none where it cannot be read (no file: no cookie, as libXau
// has it). A pipe is read until its writer ends, within the deadline.
std::string ReadAuthority(const std::string& path) {
  if (path.empty()) return {};
  const TFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Fd == -1) return {};
  std::string bytes;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t got = read(fd.Fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
    if (bytes.size() > (1u << 20)) break;  // no authority file is that large
  }
  return bytes;
}

// The cookie for this connection: the entry of its family and address, as
// libxcb asks libXau for it (this machine's name for a local socket or the
// loopback, else the peer's address).
std::optional<TCookie> CookieFor(int fd, int display, const std::string& file) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == -1) return std::nullopt;
  std::uint16_t family = kFamilyLocal;
  std::string address;
  if (peer.ss_family == AF_INET6) {
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&ip)) {
      if (!(ip.s6_addr[12] == 127 && ip.s6_addr[13] == 0 && ip.s6_addr[14] == 0 && ip.s6_addr[15] == 1)) {
        family = kFamilyInternet;
        address.assign(reinterpret_cast<const char*>(ip.s6_addr) + 12, 4);
      }
    } else if (!IN6_IS_ADDR_LOOPBACK(&ip)) {
      family = kFamilyInternet6;
      address.assign(reinterpret_cast<const char*>(ip.s6_addr), 16);
    }
  } else if (peer.ss_family == AF_INET) {
    const in_addr& ip = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    if (ip.s_addr != htonl(INADDR_LOOPBACK)) {
      family = kFamilyInternet;
      address.assign(reinterpret_cast<const char*>(&ip.s_addr), 4);
    }
  }
  if (family == kFamilyLocal) {
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == -1) return std::nullopt;
    address = host.data();
  }
  return FindCookie(file, family, address, std::to_string(display));
}

// libxcb writes the server's reason for refusing a client (no cookie, a
// wrong one) on standard error itself: caught, it becomes the reason of the
// program's own line.
class TCaught {
 public:
  TCaught() : caught_(memfd_create("xcb", MFD_CLOEXEC)) {
    if (caught_ == -1) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ != -1 && dup2(caught_, STDERR_FILENO) == -1) {
      close(saved_);
      saved_ = -1;
    }
    if (saved_ != -1) SetLinesFd(saved_);
  }
  TCaught(const TCaught&) = delete;
  TCaught& operator=(const TCaught&) = delete;
  ~TCaught() {
    Restore();
    if (caught_ != -1) close(caught_);
  }

  // Standard error given back; where that fails even when tried again, the
  // program's lines go to its copy from now on.
  void Restore() {
    if (saved_ == -1) return;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (dup2(saved_, STDERR_FILENO) != -1) {
        SetLinesFd(STDERR_FILENO);
        close(saved_);
        break;
      }
    }
    saved_ = -1;
  }

  std::string Text() const {
    if (caught_ == -1) return {};
    std::array<char, 256> text{};
    const ssize_t length = pread(caught_, text.data(), text.size() - 1, 0);
    std::string said(text.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())) != 0) said.pop_back();
    std::replace(said.begin(), said.end(), '\n', ' ');
    return said;
  }

 private:
  int caught_;
  int saved_ = -1;
};

}  // namespace

TDisplay OpenDisplay() {
  const char* given = std::getenv("DISPLAY");
  if (given == nullptr || *given == '\0') throw std::runtime_error("Cannot open the display (DISPLAY is not set)");
  TDisplay opened;
  opened.Name = given;
  const std::string& name = opened.Name;
  char* parsedHost = nullptr;
  int number = 0;
  errno = 0;
  if (xcb_parse_display(name.c_str(), &parsedHost, &number, &opened.Screen) == 0) {
    Refuse(name, errno == ENOMEM ? kOutOfMemory : "that is not a display's name (HOST:NUMBER)");
  }
  const std::string host = parsedHost;
  std::free(parsedHost);

  deadlineLine = TLine()
                     .Text("Application Error: Cannot open the display ")
                     .Name(name)
                     .Text(": no answer within ")
                     .Number(kConnectSeconds)
                     .Text(" s");
  // An authority file that is a device (/dev/zero, a terminal) would be read
  // until the deadline: refused at once, by name. No authority (/dev/null)
  // and a pipe (XAUTHORITY=<(...)) are fine.
  const std::string authority = AuthorityPath();
  struct stat file {}, none {};
  if (!authority.empty() && stat(authority.c_str(), &file) == 0) {
    if (S_ISCHR(file.st_mode) && !(stat("/dev/null", &none) == 0 && none.st_rdev == file.st_rdev)) {
      Refuse(name, "its authority file (XAUTHORITY) " + authority + " is a device");
    }
    // A pipe may be what is not answering: the deadline's line names it too.
    if (S_ISFIFO(file.st_mode)) {
      deadlineLine.Text(" from the display or from its authority file (XAUTHORITY) ").Name(authority).Text(", a pipe");
    }
  }
  std::signal(SIGALRM, ConnectingTooLong);
  alarm(kConnectSeconds);
  // A display refused is reported at once: the deadline is not its.
  struct TDeadline {
    TDeadline() = default;
    TDeadline(const TDeadline&) = delete;
    TDeadline& operator=(const TDeadline&) = delete;
    ~TDeadline() {
      if (std::uncaught_exceptions() > 0) OpeningDone();
    }
  } deadline;

  std::string reason;
  TFd fd(ConnectTo(host, number, reason));
  if (fd.Fd == -1) Refuse(name, reason);
  const std::optional<TCookie> cookie = CookieFor(fd.Fd, number, ReadAuthority(authority));
  xcb_auth_info_t auth{};
  if (cookie) {
    auth.namelen = static_cast<int>(cookie->Name.size());
    auth.name = const_cast<char*>(cookie->Name.data());
    auth.datalen = static_cast<int>(cookie->Data.size());
    auth.data = const_cast<char*>(cookie->Data.data());
  }
  TCaught caught;
  errno = 0;
  xcb_connection_t* connection = xcb_connect_to_fd(fd.Release(), cookie ? &auth : nullptr);
  const int why = errno;
  caught.Restore();
  if (const int error = xcb_connection_has_error(connection); error != 0) {
    xcb_disconnect(connection);
    // libxcb's own word is an I/O error for anything but a refused first
    // allocation: the server's reason, memory, the system's, or the server
    // that closed the connection (its last read found no more).
    if (error == XCB_CONN_CLOSED_MEM_INSUFFICIENT || (why == ENOMEM && caught.Text().empty())) {
      Refuse(name, kOutOfMemory);
    }
    if (const std::string said = caught.Text(); !said.empty()) Refuse(name, said);
    if (why != 0 && why != EAGAIN && why != EWOULDBLOCK) Refuse(name, std::strerror(why));
    Refuse(name, "the display closed the connection");
  }
  opened.Connection = connection;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (opened.Screen < 0 || opened.Screen >= xcb_setup_roots_length(setup)) {
    xcb_disconnect(connection);
    Refuse(name, "it has no screen " + std::to_string(opened.Screen));
  }
  return opened;
}

void OpeningDone() {
  alarm(0);
  std::signal(SIGALRM, SIG_DFL);
}
