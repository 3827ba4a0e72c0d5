// Finding windows, and what the desktop reads of them.
#include "probe.h"

namespace probe {

Property Read(Window window, Atom name) {
  Property property;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1 << 24, False, AnyPropertyType, &property.Type,
                         &property.Format, &count, &after, &data) != Success) {
    return {};
  }
  if (data != nullptr) {
    if (property.Format == 8) property.Bytes.assign(data, data + count);
    if (property.Format == 32) property.Longs.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  }
  return property;
}

std::string Quoted(const unsigned char* text, std::size_t length) {
  std::string out = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02x", c);
      out += escaped.data();
    } else {
      out += static_cast<char>(c);  // UTF-8 and Latin-1 bytes as they are
    }
  }
  return out + "\"";
}

// Strings separated by NULs (WM_CLASS has two), each quoted.
std::string Strings(const std::vector<unsigned char>& bytes) {
  std::string out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    if (!out.empty()) out += ' ';
    out += Quoted(bytes.data() + start, end - start);
    start = end + 1;
  }
  return out.empty() ? "\"\"" : out;
}

std::string Hints(const std::vector<long>& longs) {
  std::string out;
  if (longs.empty()) return out;
  const long flags = longs[0];
  const auto field = [&](long flag, const char* name, std::size_t index) {
    if ((flags & flag) != 0 && index < longs.size()) out += std::string(" ") + name + " " + std::to_string(longs[index]);
  };
  field(InputHint, "input", 1);
  field(StateHint, "state", 2);
  field(IconPixmapHint, "icon_pixmap", 3);
  field(WindowGroupHint, "group", 8);
  return out.empty() ? out : out.substr(1);
}

std::string SizeHints(const std::vector<long>& longs) {
  if (longs.size() < 18) return "short";
  const long flags = longs[0];
  std::string out;
  const auto named = [&](long flag, const char* name) {
    if ((flags & flag) != 0) out += std::string(out.empty() ? "" : ",") + name;
  };
  named(USPosition, "USPosition");
  named(USSize, "USSize");
  named(PPosition, "PPosition");
  named(PSize, "PSize");
  named(PMinSize, "PMinSize");
  named(PMaxSize, "PMaxSize");
  named(PResizeInc, "PResizeInc");
  named(PAspect, "PAspect");
  named(PBaseSize, "PBaseSize");
  named(PWinGravity, "PWinGravity");
  out = "flags " + (out.empty() ? std::string("none") : out);
  if ((flags & PMinSize) != 0) out += " min " + std::to_string(longs[5]) + "x" + std::to_string(longs[6]);
  if ((flags & PMaxSize) != 0) out += " max " + std::to_string(longs[7]) + "x" + std::to_string(longs[8]);
  if ((flags & PWinGravity) != 0) out += " gravity " + std::to_string(longs[17]);
  return out;
}

std::string Value(const Property& p) {
  const std::string type = NameOf(p.Type);
  if (p.Format == 8) return Strings(p.Bytes);
  std::string out;
  if (type == "WM_HINTS") return Hints(p.Longs);
  if (type == "WM_SIZE_HINTS") return SizeHints(p.Longs);
  if (type == "WM_STATE") return p.Longs.empty() ? "" : std::to_string(p.Longs[0]);
  for (const long value : p.Longs) {
    if (!out.empty()) out += ' ';
    if (type == "ATOM") {
      out += NameOf(static_cast<Atom>(value));
    } else if (type == "WINDOW") {
      out += Hex(static_cast<unsigned long>(value));
    } else {
      out += std::to_string(value);
    }
  }
  return out;
}

Window ParseWindow(const char* text) {
  if (std::strcmp(text, "root") == 0) return root;
  char* end = nullptr;
  const unsigned long id = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0') Fail(std::string("not a window: ") + text);
  return static_cast<Window>(id);
}

std::vector<Window> Children(Window window) {
  Window rootOf = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(display, window, &rootOf, &parent, &children, &count) != 0 && children != nullptr) {
    out.assign(children, children + count);
    XFree(children);
  }
  return out;
}

Window ParentOf(Window window) {
  Window rootOf = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &rootOf, &parent, &children, &count) == 0) return None;
  if (children != nullptr) XFree(children);
  return parent;
}

bool Exists(Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

bool Viewable(Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The client window in a top-level one: itself or the descendant the window
// manager has set WM_STATE on.
Window ClientIn(Window window, int depth) {
  if (Read(window, AtomOf("WM_STATE")).Present()) return window;
  if (depth >= 3) return None;
  for (const Window child : Children(window)) {
    const Window client = ClientIn(child, depth + 1);
    if (client != None) return client;
  }
  return None;
}

// Every client window: the managed ones, and, where no window manager
// manages them, the root's own children that a client made.
std::vector<Window> Clients() {
  std::vector<Window> clients;
  for (const Window top : Children(root)) {
    Window client = ClientIn(top);
    if (client == None) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, top, &attributes) == 0 || attributes.override_redirect != 0) continue;
      client = top;
    }
    clients.push_back(client);
  }
  return clients;
}

std::string TextOf(const Property& p) { return {p.Bytes.begin(), p.Bytes.end()}; }

bool Matches(Window window, const std::string& by, const std::string& value) {
  if (by == "name") {
    const Property net = Read(window, AtomOf("_NET_WM_NAME"));
    if (net.Format == 8 && TextOf(net) == value) return true;
    const Property wm = Read(window, XA_WM_NAME);
    return wm.Format == 8 && TextOf(wm) == value;
  }
  const Property pid = Read(window, AtomOf("_NET_WM_PID"));
  return !pid.Longs.empty() && std::to_string(pid.Longs[0]) == value;
}

std::vector<Window> Find(const std::string& by, const std::string& value, bool all) {
  if (by != "name" && by != "pid") Fail("find by name or pid, not " + by);
  std::vector<Window> found;
  for (const Window client : Clients()) {
    if (Matches(client, by, value) && (all || Viewable(client))) found.push_back(client);
  }
  return found;
}

// Where the window's own pixels are on the screen (inside its X border).
Rect InsideOf(Window window, int* border) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, window, &a) == 0) Fail("no window " + Hex(window));
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  if (border != nullptr) *border = a.border_width;
  return {x, y, a.width, a.height};
}

// Where the window is on the screen and how large, its X border included.
Rect GeometryOf(Window window) {
  int border = 0;
  const Rect inside = InsideOf(window, &border);
  return {inside.X - border, inside.Y - border, inside.Width + 2 * border, inside.Height + 2 * border};
}

Window FrameOf(Window window) {
  for (;;) {
    const Window parent = ParentOf(window);
    if (parent == None) Fail("no window " + Hex(window));
    if (parent == root) return window;
    window = parent;
  }
}

std::string Text(const Rect& r) {
  return std::to_string(r.X) + " " + std::to_string(r.Y) + " " + std::to_string(r.Width) + " " +
         std::to_string(r.Height);
}

// A window manager is ready once it has managed a window of ours and let
// it go again: its loop answers. A window mapped in its first moments may
// be left alone until some other event comes: one left alone is replaced,
// after a wait that grows (a busy machine may be slow to manage it).
void WmReady() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs());
  const Atom wmState = AtomOf("WM_STATE");
  for (int patience = 250; std::chrono::steady_clock::now() < until; patience = std::min(patience * 2, 4000)) {
    XSetWindowAttributes attributes{};
    const Window probe = XCreateWindow(display, root, 0, 0, 64, 32, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       0, &attributes);
    XStoreName(display, probe, "xprobe wm-ready");
    // Placed by its own hints, as a user's -geometry places a window: some
    // managers (twm) else wait for the user to place it by hand.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.width = 64;
    hints.height = 32;
    XSetWMNormalHints(display, probe, &hints);
    XMapWindow(display, probe);
    XSync(display, False);
    const bool managed = Poll(patience, [&] {
      const Property state = Read(probe, wmState);
      return !state.Longs.empty() && state.Longs[0] == NormalState;
    });
    const Window frame = managed ? FrameOf(probe) : None;
    XDestroyWindow(display, probe);
    XSync(display, False);
    if (!managed) continue;
    // Let go: the frame it made is gone too.
    if (frame == probe || Poll(3000, [&] { return !Exists(frame); })) return;
  }
  Fail("the window manager manages no window");
}

namespace {

int RunPing(const Args& /*a*/) {
  XSync(display, False);
  return 0;
}

int RunWmReady(const Args& /*a*/) {
  WmReady();
  return 0;
}

int RunFind(const Args& a) {
  const std::string& command = a[0];
  Need(a, 3);
  const bool all = a.size() > 3 && a[3] == "all";
  std::vector<Window> found;
  if (command == "wait") {
    if (!Poll(WaitMs(), [&] { return !(found = Find(a[1], a[2], all)).empty(); })) Fail("no window with " + a[1] + " " + a[2]);
    found.resize(1);
  } else {
    found = Find(a[1], a[2], all);
  }
  for (const Window w : found) std::printf("%s\n", Hex(w).c_str());
  return 0;
}

int RunGone(const Args& a) {
  Need(a, 2);
  const Window window = ParseWindow(a[1].c_str());
  if (!Poll(WaitMs(), [&] { return !Viewable(window); })) Fail("the window " + a[1] + " is still shown");
  return 0;
}

int RunGeometry(const Args& a) {
  const std::string& command = a[0];
  Need(a, 2);
  const Window window = ParseWindow(a[1].c_str());
  std::printf("%s\n", Text(GeometryOf(command == "frame" ? FrameOf(window) : window)).c_str());
  return 0;
}

int RunProps(const Args& a) {
  Need(a, 2);
  const Window window = ParseWindow(a[1].c_str());
  std::vector<std::string> names(a.begin() + 2, a.end());
  if (names.empty()) {
    names = {"WM_NAME",        "_NET_WM_NAME",      "WM_ICON_NAME",     "WM_CLASS",
             "WM_CLIENT_MACHINE", "_NET_WM_PID",    "WM_PROTOCOLS",     "WM_HINTS",
             "WM_NORMAL_HINTS", "WM_TRANSIENT_FOR", "WM_STATE",         "_NET_WM_STATE",
             "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS"};
  }
  if (!Exists(window)) Fail("no window " + a[1]);
  for (const std::string& name : names) {
    const Property p = Read(window, AtomOf(name.c_str()));
    if (p.Present()) std::printf("%s %s %s\n", name.c_str(), NameOf(p.Type).c_str(), Value(p).c_str());
  }
  return 0;
}

int RunTitle(const Args& a) {
  Need(a, 2);
  const Window window = ParseWindow(a[1].c_str());
  XTextProperty name{};
  if (XGetWMName(display, window, &name) == 0) Fail("no WM_NAME on " + a[1]);
  char** list = nullptr;
  int count = 0;
  const int decoded = Xutf8TextPropertyToTextList(display, &name, &list, &count);
  XFree(name.value);
  if (decoded < Success || count < 1) Fail("Xlib cannot decode WM_NAME of " + a[1] + " (" + std::to_string(decoded) + ")");
  std::printf("%s\n", list[0]);
  XFreeStringList(list);
  return 0;
}

int RunRaw(const Args& a) {
  Need(a, 3);
  const Property p = Read(ParseWindow(a[1].c_str()), AtomOf(a[2].c_str()));
  if (!p.Present() || p.Format != 8) Fail("no text property " + a[2] + " on " + a[1]);
  std::fwrite(p.Bytes.data(), 1, p.Bytes.size(), stdout);
  return 0;
}

const TCommand kCommands[] = {
    {"ping", RunPing},
    {"raw", RunRaw},
    {"wm-ready", RunWmReady},
    {"find", RunFind},
    {"wait", RunFind},
    {"gone", RunGone},
    {"geometry", RunGeometry},
    {"frame", RunGeometry},
    {"props", RunProps},
    {"title", RunTitle},
};

}  // namespace

std::span<const TCommand> WindowCommands() { return kCommands; }

}  // namespace probe
