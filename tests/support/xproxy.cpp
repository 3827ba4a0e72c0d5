// A display of the window tests' own between a program and the real X
// server: it passes every byte on, names each request of the program as it
// goes (its log), and, on purpose, refuses one: the Kth request of a kind is
// answered with an X error, or the connection is cut there. So a test can
// count what a program asks of the server, and see what it does when the
// server says no, whatever library it is written on.
//
// Usage: xproxy SERVER FILE [--log LOG] [--refuse KIND K ERROR | --cut KIND K | --silent]
//   SERVER  the real display (":N")
//   FILE    gets the proxy's own display (":M") once it listens
//   LOG     one line a request: "SEQUENCE KIND"; KIND is a core request's
//           name (CreateWindow) or EXTENSION.Request (MIT-SHM.Attach; the
//           extension's spaces as '-')
//   --refuse  the Kth request of KIND (1 is the first; counted over all the
//           proxy's connections) is answered with ERROR (BadAlloc, BadWindow,
//           ..., EXTENSION.Name, or a number) instead of what the server
//           would say; the server is sent a GetInputFocus of the same length
//           in its place, so that its sequence numbers stay the client's and
//           exactly one answer comes back for it, which the error replaces
//   --cut   the connection ends as the Kth request of KIND comes (KIND
//           setup: the Kth connection's set-up)
//   --silent  takes connections and never answers them (SERVER unused)
// It runs until it is killed. Only what the window tests meet is named:
// core requests, and the MIT-SHM, BIG-REQUESTS, XC-MISC, Generic Event,
// XKEYBOARD and RANDR extensions by their requests' numbers.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::array<const char*, 128> kCore{
    "",
    "CreateWindow", "ChangeWindowAttributes", "GetWindowAttributes", "DestroyWindow", "DestroySubwindows",
    "ChangeSaveSet", "ReparentWindow", "MapWindow", "MapSubwindows", "UnmapWindow", "UnmapSubwindows",
    "ConfigureWindow", "CirculateWindow", "GetGeometry", "QueryTree", "InternAtom", "GetAtomName",
    "ChangeProperty", "DeleteProperty", "GetProperty", "ListProperties", "SetSelectionOwner",
    "GetSelectionOwner", "ConvertSelection", "SendEvent", "GrabPointer", "UngrabPointer", "GrabButton",
    "UngrabButton", "ChangeActivePointerGrab", "GrabKeyboard", "UngrabKeyboard", "GrabKey", "UngrabKey",
    "AllowEvents", "GrabServer", "UngrabServer", "QueryPointer", "GetMotionEvents", "TranslateCoordinates",
    "WarpPointer", "SetInputFocus", "GetInputFocus", "QueryKeymap", "OpenFont", "CloseFont", "QueryFont",
    "QueryTextExtents", "ListFonts", "ListFontsWithInfo", "SetFontPath", "GetFontPath", "CreatePixmap",
    "FreePixmap", "CreateGC", "ChangeGC", "CopyGC", "SetDashes", "SetClipRectangles", "FreeGC", "ClearArea",
    "CopyArea", "CopyPlane", "PolyPoint", "PolyLine", "PolySegment", "PolyRectangle", "PolyArc", "FillPoly",
    "PolyFillRectangle", "PolyFillArc", "PutImage", "GetImage", "PolyText8", "PolyText16", "ImageText8",
    "ImageText16", "CreateColormap", "FreeColormap", "CopyColormapAndFree", "InstallColormap",
    "UninstallColormap", "ListInstalledColormaps", "AllocColor", "AllocNamedColor", "AllocColorCells",
    "AllocColorPlanes", "FreeColors", "StoreColors", "StoreNamedColor", "QueryColors", "LookupColor",
    "CreateCursor", "CreateGlyphCursor", "FreeCursor", "RecolorCursor", "QueryBestSize", "QueryExtension",
    "ListExtensions", "ChangeKeyboardMapping", "GetKeyboardMapping", "ChangeKeyboardControl",
    "GetKeyboardControl", "Bell", "ChangePointerControl", "GetPointerControl", "SetScreenSaver",
    "GetScreenSaver", "ChangeHosts", "ListHosts", "SetAccessControl", "SetCloseDownMode", "KillClient",
    "RotateProperties", "ForceScreenSaver", "SetPointerMapping", "GetPointerMapping", "SetModifierMapping",
    "GetModifierMapping", "", "", "", "", "", "", "", "NoOperation"};

const std::map<std::string, std::vector<const char*>> kExtensions{
    {"MIT-SHM", {"QueryVersion", "Attach", "Detach", "PutImage", "GetImage", "CreatePixmap", "AttachFd",
                 "CreateSegment"}},
    {"BIG-REQUESTS", {"Enable"}},
    {"XC-MISC", {"GetVersion", "GetXIDRange", "GetXIDList"}},
    {"Generic Event Extension", {"QueryVersion"}},
    {"XKEYBOARD", {"UseExtension", "SelectEvents", "", "Bell", "GetState", "LatchLockState", "GetControls",
                   "SetControls", "GetMap", "SetMap", "GetCompatMap", "SetCompatMap", "GetIndicatorState",
                   "GetIndicatorMap", "SetIndicatorMap", "GetNamedIndicator", "SetNamedIndicator", "GetNames",
                   "SetNames", "", "", "PerClientFlags", "ListComponents", "GetKbdByName", "GetDeviceInfo",
                   "SetDeviceInfo"}},
    {"RANDR", {"QueryVersion"}},
};

constexpr std::array<const char*, 18> kErrors{"",          "BadRequest", "BadValue",     "BadWindow",
                                              "BadPixmap", "BadAtom",    "BadCursor",    "BadFont",
                                              "BadMatch",  "BadDrawable", "BadAccess",   "BadAlloc",
                                              "BadColor",  "BadGC",      "BadIDChoice",  "BadName",
                                              "BadLength", "BadImplementation"};
const std::map<std::string, std::vector<const char*>> kExtensionErrors{{"MIT-SHM", {"BadShmSeg"}}};

struct TExtension {
  std::string Name;
  int FirstError = 0;
};

// What the proxy was asked to do, and what it has learnt of the server.
struct TPlan {
  std::string Kind;  // the kind to refuse or cut at; empty: none
  bool Silent = false;  // never accepts: SERVER is not used
  long At = 0;
  std::string Error;
  bool Cut = false;
  long Seen = 0;  // requests of that kind so far
  std::FILE* Log = nullptr;
  std::map<int, TExtension> Extensions;  // by major opcode
} plan;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "xproxy: %s\n", why.c_str());
  std::exit(1);
}

// One client's connection, and its server's.
struct TLink {
  int Client = -1, Server = -1;
  std::string FromClient, FromServer, ToClient, ToServer;
  bool Big = false;  // most significant byte first
  bool ClientSetupDone = false, ServerSetupDone = false;
  std::uint64_t Sequence = 0;
  std::map<std::uint16_t, std::string> Queries;  // QueryExtension requests waiting for replies
  long Refused = -1;                              // the request whose answer becomes the error
  std::string RefusedError;
  std::array<unsigned char, 4> RefusedValue{};
  int RefusedMajor = 0, RefusedMinor = 0;
  bool Closing = false;

  unsigned Get16(const std::string& s, std::size_t at) const {
    const auto a = static_cast<unsigned char>(s[at]), b = static_cast<unsigned char>(s[at + 1]);
    return Big ? a << 8 | b : b << 8 | a;
  }
  std::uint32_t Get32(const std::string& s, std::size_t at) const {
    const std::uint32_t low = Get16(s, at + (Big ? 2 : 0)), high = Get16(s, at + (Big ? 0 : 2));
    return high << 16 | low;
  }
  void Put16(std::string& s, std::size_t at, unsigned value) const {
    s[at + (Big ? 1 : 0)] = static_cast<char>(value & 0xFF);
    s[at + (Big ? 0 : 1)] = static_cast<char>(value >> 8 & 0xFF);
  }
};

// A request's kind, one word (an extension's spaces as '-').
std::string KindOf(int major, int minor) {
  if (major < 128) return kCore[static_cast<std::size_t>(major)];
  const auto extension = plan.Extensions.find(major);
  if (extension == plan.Extensions.end()) return "extension" + std::to_string(major) + "." + std::to_string(minor);
  std::string name = extension->second.Name;
  const auto names = kExtensions.find(name);
  for (char& c : name) c = c == ' ' ? '-' : c;
  if (names != kExtensions.end() && minor < static_cast<int>(names->second.size()) &&
      *names->second[static_cast<std::size_t>(minor)] != '\0') {
    return name + "." + names->second[static_cast<std::size_t>(minor)];
  }
  return name + "." + std::to_string(minor);
}

int ErrorCode(const std::string& name) {
  for (std::size_t i = 1; i < kErrors.size(); ++i) {
    if (name == kErrors[i]) return static_cast<int>(i);
  }
  for (const auto& [major, extension] : plan.Extensions) {
    const auto errors = kExtensionErrors.find(extension.Name);
    if (errors == kExtensionErrors.end()) continue;
    for (std::size_t i = 0; i < errors->second.size(); ++i) {
      if (name == extension.Name + "." + errors->second[i]) return extension.FirstError + static_cast<int>(i);
    }
  }
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  if (end == name.c_str() || *end != '\0' || number <= 0 || number > 255) Die("no error named " + name);
  return static_cast<int>(number);
}

// The client's requests: named, logged, passed on or refused.
bool ClientBytes(TLink& link) {
  std::string& in = link.FromClient;
  if (!link.ClientSetupDone) {
    if (in.size() < 12) return true;
    link.Big = in[0] == 'B';
    const std::size_t size = 12 + (link.Get16(in, 6) + 3) / 4 * 4 + (link.Get16(in, 8) + 3) / 4 * 4;
    if (in.size() < size) return true;
    if (plan.Kind == "setup" && plan.Cut && ++plan.Seen == plan.At) {
      if (plan.Log != nullptr) std::fprintf(plan.Log, "cut at setup %ld\n", plan.At);
      return false;
    }
    link.ToServer += in.substr(0, size);
    in.erase(0, size);
    link.ClientSetupDone = true;
  }
  while (in.size() >= 4) {
    std::size_t size = link.Get16(in, 2) * 4ul;
    if (size == 0) {  // BIG-REQUESTS: the length follows
      if (in.size() < 8) return true;
      size = link.Get32(in, 4) * 4ul;
    }
    if (size < 4) return false;  // not X
    if (in.size() < size) return true;
    std::string request = in.substr(0, size);
    in.erase(0, size);
    const int major = static_cast<unsigned char>(request[0]), minor = static_cast<unsigned char>(request[1]);
    const std::uint64_t sequence = ++link.Sequence;
    const std::string kind = KindOf(major, minor);
    if (plan.Log != nullptr) std::fprintf(plan.Log, "%llu %s\n", static_cast<unsigned long long>(sequence), kind.c_str());
    if (major == 98 && size >= 8) {  // QueryExtension: its name, for its reply
      const std::size_t length = link.Get16(request, 4);
      if (8 + length <= size) link.Queries[static_cast<std::uint16_t>(sequence)] = request.substr(8, length);
    }
    if (!plan.Kind.empty() && (plan.Kind == kind || plan.Kind == "any") && ++plan.Seen == plan.At) {
      if (plan.Cut) {
        if (plan.Log != nullptr) std::fprintf(plan.Log, "cut at %s %ld\n", kind.c_str(), plan.At);
        return false;
      }
      link.Refused = static_cast<long>(sequence);
      link.RefusedError = plan.Error;
      link.RefusedMajor = major;
      link.RefusedMinor = major >= 128 ? minor : 0;
      for (std::size_t i = 0; i < 4 && 4 + i < size; ++i) link.RefusedValue[i] = static_cast<unsigned char>(request[4 + i]);
      request[0] = 43;  // GetInputFocus: one answer, with this sequence number
      if (plan.Log != nullptr) std::fprintf(plan.Log, "refused %s %ld with %s\n", kind.c_str(), plan.At, plan.Error.c_str());
    }
    link.ToServer += request;
  }
  return true;
}

// The server's answers and events: passed on, the refused request's answer
// replaced by the error.
bool ServerBytes(TLink& link) {
  std::string& in = link.FromServer;
  if (!link.ServerSetupDone) {
    if (in.size() < 8) return true;
    const std::size_t size = 8 + link.Get16(in, 6) * 4ul;
    if (in.size() < size) return true;
    link.ToClient += in.substr(0, size);
    in.erase(0, size);
    link.ServerSetupDone = true;
  }
  while (in.size() >= 32) {
    const int type = static_cast<unsigned char>(in[0]) & 0x7F;
    std::size_t size = 32;
    if (type == 1 || type == 35) size += link.Get32(in, 4) * 4ul;  // replies, generic events
    if (in.size() < size) return true;
    std::string packet = in.substr(0, size);
    in.erase(0, size);
    const unsigned sequence = link.Get16(packet, 2);
    if (type == 1) {
      const auto query = link.Queries.find(static_cast<std::uint16_t>(sequence));
      if (query != link.Queries.end()) {
        if (packet[8] != 0) {
          plan.Extensions[static_cast<unsigned char>(packet[9])] = {query->second, static_cast<unsigned char>(packet[11])};
        }
        link.Queries.erase(query);
      }
    }
    if ((type == 0 || type == 1) && link.Refused >= 0 && sequence == (static_cast<unsigned long>(link.Refused) & 0xFFFF)) {
      std::string error(32, '\0');
      error[1] = static_cast<char>(ErrorCode(link.RefusedError));
      link.Put16(error, 2, sequence);
      for (std::size_t i = 0; i < 4; ++i) error[4 + i] = static_cast<char>(link.RefusedValue[i]);
      link.Put16(error, 8, static_cast<unsigned>(link.RefusedMinor));
      error[10] = static_cast<char>(link.RefusedMajor);
      packet = error;
      link.Refused = -1;
    }
    link.ToClient += packet;
  }
  return true;
}

int Listen(std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd == -1) Die(std::string("socket: ") + std::strerror(errno));
  // An abstract socket, as X servers on Linux have beside their file: no
  // file to leave behind, and a number another server holds is refused.
  for (int number = 2000 + getpid() % 4000; number < 8000; ++number) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 16) == 0) {
      name = std::to_string(number);
      name.insert(0, 1, ':');  // (not ":" + ...: GCC 12 warns of its own memcpy there)
      return fd;
    }
  }
  Die("no free display number");
}

int ConnectTo(const std::string& display) {
  if (display.size() < 2 || display[0] != ':') Die("not a local display: " + display);
  const std::string number = display.substr(1, display.find('.') - 1);
  const std::string path = "/tmp/.X11-unix/X" + number;
  for (const bool abstract : {true, false}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) return fd;
    close(fd);
  }
  return -1;
}

bool Pump(int from, std::string& into) {
  std::array<char, 65536> buffer{};
  const ssize_t got = read(from, buffer.data(), buffer.size());
  if (got <= 0) return false;
  into.append(buffer.data(), static_cast<std::size_t>(got));
  return true;
}

bool Drain(int to, std::string& from) {
  if (from.empty()) return true;
  const ssize_t put = write(to, from.data(), from.size());
  if (put <= 0) return false;
  from.erase(0, static_cast<std::size_t>(put));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Die("usage: xproxy SERVER FILE [--log LOG] [--refuse KIND K ERROR | --cut KIND K | --silent]");
  const std::string server = argv[1];
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--log" && i + 1 < argc) {
      plan.Log = std::fopen(argv[++i], "w");
      if (plan.Log == nullptr) Die(std::string("cannot write ") + argv[i]);
      std::setvbuf(plan.Log, nullptr, _IOLBF, 0);
    } else if (option == "--refuse" && i + 3 < argc) {
      plan.Kind = argv[i + 1], plan.At = std::atol(argv[i + 2]), plan.Error = argv[i + 3];
      i += 3;
    } else if (option == "--silent") {
      plan.Silent = true;
    } else if (option == "--cut" && i + 2 < argc) {
      plan.Kind = argv[i + 1], plan.At = std::atol(argv[i + 2]), plan.Cut = true;
      i += 2;
    } else {
      Die("unknown option " + option);
    }
  }
  std::string name;
  const int listening = Listen(name);
  {
    std::FILE* file = std::fopen(argv[2], "w");
    if (file == nullptr || std::fprintf(file, "%s\n", name.c_str()) < 0 || std::fclose(file) != 0) {
      Die(std::string("cannot write ") + argv[2]);
    }
  }
  // A display that takes connections and never answers (a stalled ssh -X):
  // they wait in its backlog.
  while (plan.Silent) pause();
  std::vector<std::unique_ptr<TLink>> links;
  for (;;) {
    std::vector<pollfd> fds{{listening, POLLIN, 0}};
    for (const auto& link : links) {
      fds.push_back({link->Client, static_cast<short>(POLLIN | (link->ToClient.empty() ? 0 : POLLOUT)), 0});
      fds.push_back({link->Server, static_cast<short>(POLLIN | (link->ToServer.empty() ? 0 : POLLOUT)), 0});
    }
    if (poll(fds.data(), fds.size(), -1) == -1) {
      if (errno == EINTR) continue;
      Die(std::string("poll: ") + std::strerror(errno));
    }
    if ((fds[0].revents & POLLIN) != 0) {
      const int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      const int upstream = client == -1 ? -1 : ConnectTo(server);
      if (upstream == -1) {
        if (client != -1) close(client);
      } else {
        auto link = std::make_unique<TLink>();
        link->Client = client, link->Server = upstream;
        links.push_back(std::move(link));
      }
    }
    for (std::size_t i = 0; i < links.size() && 1 + 2 * i < fds.size(); ++i) {
      TLink& link = *links[i];
      const short fromClient = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
      bool alive = true;
      if ((fromClient & (POLLIN | POLLHUP | POLLERR)) != 0) alive = Pump(link.Client, link.FromClient) && ClientBytes(link);
      if (alive && (fromServer & (POLLIN | POLLHUP | POLLERR)) != 0) alive = Pump(link.Server, link.FromServer) && ServerBytes(link);
      if (alive && (fromClient & POLLOUT) != 0) alive = Drain(link.Client, link.ToClient);
      if (alive && (fromServer & POLLOUT) != 0) alive = Drain(link.Server, link.ToServer);
      link.Closing = !alive;
    }
    for (auto it = links.begin(); it != links.end();) {
      if ((*it)->Closing) {
        // What the server said before it went is the client's still.
        while (!(*it)->ToClient.empty() && Drain((*it)->Client, (*it)->ToClient)) {
        }
        close((*it)->Client);
        close((*it)->Server);
        it = links.erase(it);
      } else {
        ++it;
      }
    }
  }
}
