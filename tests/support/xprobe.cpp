// The X11 tests' eyes and hands: asks the X server itself what a user would
// see of a program's windows, and acts on them as a user, a window manager
// or another client does. One command a run; every wait is bounded
// (XPROBE_WAIT_MS, 60 s by default: a bound on a hang, never a measure of
// speed). Exit code 0 when what was asked holds, 1 when it does not (with a
// line saying why), 2 for a wrong command line.
//
// WINDOW is a window id (0x...), "root", or root:X,Y,W,H for an area of the
// screen.
//
//   ping                       the server answers
//   wm-ready                   the window manager's loop answers: a window
//                              of the probe's own is managed, then destroyed
//                              and let go (a new one is tried while one is
//                              left alone)
//   find name|pid VALUE [all]  the client windows with that exact name
//                              (_NET_WM_NAME or WM_NAME, any type) or that
//                              _NET_WM_PID, one id a line; shown ones only
//                              unless "all"
//   wait name|pid VALUE [all]  waits for one, prints the first
//   gone WINDOW                waits until the window is destroyed or unmapped
//   geometry WINDOW            X Y WIDTH HEIGHT on the screen, its X border
//                              included
//   frame WINDOW               the same of the window manager's frame (the
//                              window's ancestor below the root)
//   props WINDOW [NAME...]     its properties, typed: one "NAME TYPE VALUE..."
//                              line each (strings quoted, atoms named, WM_HINTS
//                              and WM_NORMAL_HINTS by field)
//   title WINDOW               WM_NAME as Xlib's own reader decodes it (in a
//                              UTF-8 locale), whatever its type
//   icon WINDOW [FILE.png...]  _NET_WM_ICON's sizes, and its pictures against
//                              the program's icon, pixel by pixel: the one of
//                              each file's size against the file, or the
//                              32 x 32 against the design (read by libXpm)
//   shot WINDOW FILE           the window's pixels: a PPM picture, a PNG one
//                              (a name ending in .png), or with a name ending
//                              in .txt one "X Y R G B" line a pixel
//   same WINDOW FILE.ppm [except WINDOW2] [keep DIR]
//                              waits until the window shows exactly the
//                              picture (where WINDOW2's frame does not cover
//                              it); else says how many pixels differ and the
//                              first one, and keeps shown, expected and diff
//                              pictures in DIR
//   delete WINDOW              WM_DELETE_WINDOW, as a window manager sends it
//   key WINDOW KEY...          gives the window the focus, then presses and
//                              releases each key (keysym names), as a
//                              keyboard does (XTest)
//   click WINDOW X Y [BUTTON]  a click at X Y of the window (XTest)
//   drag WINDOW X Y X2 Y2      the first button pressed at X Y, let go at X2 Y2
//   resize WINDOW W H          asks for the size, waits until the window has it
//   move WINDOW X Y            asks for the place (of the frame's corner)
//   storm WINDOW COUNT W H     COUNT size changes in one go (none below
//                              260 x 260), ending at W x H
//   uncover WINDOW X,Y,W,H...  covers those areas of the window with windows
//                              of the probe's own, then uncovers them at once
//   grab MS                    holds a server grab for MS milliseconds: no
//                              other client is served meanwhile
//   send-configure WINDOW W H  a synthetic ConfigureNotify of that size, as
//                              any client can send one
//   send-destroy WINDOW        a synthetic DestroyNotify
//   set-extents WINDOW L R T B _NET_FRAME_EXTENTS as another client may set it
//   free-gcs WINDOW            frees every GC of the window's client, as any
//                              client can (resource ids are not guarded)
//   box WINDOW MESSAGE         the error box's parts, found in its pixels:
//                              "icon X Y" (the error icon, exactly), "text X Y
//                              W H" (the message, as the box's font draws
//                              it), "ok X Y W H", "button X Y W H" (the frame
//                              around OK); "none" for a part not found
#include <strings.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/xpm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/png.h"
#include "toolkit/xpm.h"

#include "ERRORICON.xpm"
#include "MAINICON.xpm"

extern "C" void FreeGcOfAnyClient(Display* display, unsigned long id);

namespace {

Display* display = nullptr;
Window root = None;
int errors = 0;  // X errors so far: a window may vanish while it is looked at

int CountError(Display* /*display*/, XErrorEvent* /*error*/) {
  ++errors;
  return 0;
}

struct Failure {
  std::string what;
};
struct Usage {};
[[noreturn]] void Fail(const std::string& what) { throw Failure{what}; }

int WaitMs() {
  const char* limit = std::getenv("XPROBE_WAIT_MS");
  return limit != nullptr ? std::atoi(limit) : 60000;
}

// Tries `done` every 20 ms until it holds or `limitMs` have passed.
bool Poll(int limitMs, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Atom AtomOf(const char* name) { return XInternAtom(display, name, False); }

std::string NameOf(Atom atom) {
  if (atom == None) return "None";
  char* name = XGetAtomName(display, atom);
  std::string text = name != nullptr ? name : "?";
  if (name != nullptr) XFree(name);
  return text;
}

std::string Hex(unsigned long value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "0x%lx", value);
  return text.data();
}

// --- Properties ---

struct Property {
  Atom Type = None;
  int Format = 0;
  std::vector<unsigned char> Bytes;  // format 8
  std::vector<long> Longs;           // format 32 (longs on the client side)
  bool Present() const { return Type != None; }
};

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

// --- Windows ---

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
Window ClientIn(Window window, int depth = 0) {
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

struct Rect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// Where the window's own pixels are on the screen (inside its X border).
Rect InsideOf(Window window, int* border = nullptr) {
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

// --- Pixels ---

struct Picture {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)]; }
};

// "WINDOW" or "root:X,Y,W,H": the drawable and the area of it.
struct Target {
  Window Drawable = None;
  Rect Area;  // in the drawable
};

Target ParseTarget(const char* text) {
  if (std::strncmp(text, "root:", 5) == 0) {
    Rect area;
    if (std::sscanf(text + 5, "%d,%d,%d,%d", &area.X, &area.Y, &area.Width, &area.Height) != 4) {
      Fail(std::string("not an area: ") + text);
    }
    return {root, area};
  }
  const Window window = ParseWindow(text);
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, window, &a) == 0) Fail("no window " + Hex(window));
  return {window, {0, 0, a.width, a.height}};
}

// Channels read through the visual's masks, scaled to 8 bits (rounded down,
// so that 5 bits of 30 read 246).
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long most = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / most);
}

Picture Shot(const Target& target) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, target.Drawable, &a) == 0) Fail("no window " + Hex(target.Drawable));
  const int before = errors;
  XImage* image = XGetImage(display, target.Drawable, target.Area.X, target.Area.Y,
                            static_cast<unsigned>(target.Area.Width), static_cast<unsigned>(target.Area.Height),
                            AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == nullptr || errors != before) Fail("cannot read the pixels of " + Hex(target.Drawable));
  Picture picture{image->width, image->height, {}};
  picture.Pixels.reserve(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.Pixels.push_back(Channel(pixel, a.visual->red_mask) << 16 | Channel(pixel, a.visual->green_mask) << 8 |
                               Channel(pixel, a.visual->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

void WritePpm(const Picture& picture, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << picture.Width << ' ' << picture.Height << "\n255\n";
  for (const std::uint32_t pixel : picture.Pixels) {
    const std::array<char, 3> rgb{static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
    file.write(rgb.data(), 3);
  }
  if (!file.flush()) Fail("cannot write " + path);
}

void WriteText(const Picture& picture, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) Fail("cannot write " + path);
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      std::fprintf(file, "%d %d %u %u %u\n", x, y, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
    }
  }
  if (std::fclose(file) != 0) Fail("cannot write " + path);
}

Picture ReadPpm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, most = 0;
  file >> magic >> width >> height >> most;
  file.get();
  if (!file || magic != "P6" || most != 255 || width <= 0 || height <= 0) Fail("not a P6 picture: " + path);
  Picture picture{width, height, {}};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) Fail("the picture ends early: " + path);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    picture.Pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
  }
  return picture;
}

std::string Rgb(std::uint32_t pixel) {
  return std::to_string(pixel >> 16 & 0xFF) + " " + std::to_string(pixel >> 8 & 0xFF) + " " +
         std::to_string(pixel & 0xFF);
}

struct Difference {
  long Count = 0;
  std::string First;
};

Difference Compare(const Picture& shown, const Picture& expected, const std::optional<Rect>& except) {
  if (shown.Width != expected.Width || shown.Height != expected.Height) {
    return {static_cast<long>(expected.Pixels.size()), "the window is " + std::to_string(shown.Width) + "x" +
                                                           std::to_string(shown.Height) + ", the picture " +
                                                           std::to_string(expected.Width) + "x" +
                                                           std::to_string(expected.Height)};
  }
  Difference d;
  for (int y = 0; y < shown.Height; ++y) {
    for (int x = 0; x < shown.Width; ++x) {
      if (except && x >= except->X && x < except->X + except->Width && y >= except->Y &&
          y < except->Y + except->Height) {
        continue;
      }
      if (shown.At(x, y) == expected.At(x, y)) continue;
      if (d.Count++ == 0) {
        d.First = "first at " + std::to_string(x) + "," + std::to_string(y) + ": shown " + Rgb(shown.At(x, y)) +
                  ", expected " + Rgb(expected.At(x, y));
      }
    }
  }
  return d;
}

void Keep(const Picture& shown, const Picture& expected, const std::string& folder) {
  WritePpm(shown, folder + "/shown.ppm");
  WritePpm(expected, folder + "/expected.ppm");
  if (shown.Width != expected.Width || shown.Height != expected.Height) return;
  Picture diff = expected;
  for (std::size_t i = 0; i < diff.Pixels.size(); ++i) {
    // The expected picture dimmed, each differing pixel bright red.
    const std::uint32_t p = expected.Pixels[i];
    diff.Pixels[i] = shown.Pixels[i] != p ? 0xFF0000u : ((p >> 1) & 0x7F7F7Fu) + 0x404040u;
  }
  WritePpm(diff, folder + "/diff.ppm");
}

// Where `part` stands in `picture`, exactly; none when it is nowhere.
std::optional<std::pair<int, int>> Locate(const Picture& picture, const Picture& part) {
  for (int y = 0; y + part.Height <= picture.Height; ++y) {
    for (int x = 0; x + part.Width <= picture.Width; ++x) {
      bool same = true;
      for (int j = 0; same && j < part.Height; ++j) {
        for (int i = 0; same && i < part.Width; ++i) same = picture.At(x + i, y + j) == part.At(i, j);
      }
      if (same) return std::pair{x, y};
    }
  }
  return std::nullopt;
}

TBitmap ReadPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) Fail("cannot read " + path);
  try {
    return DecodePng(bytes);
  } catch (const std::exception& error) {
    Fail(path + ": " + error.what());
  }
}

// --- Acting ---

bool Supports(const char* hint) {
  const Property supported = Read(root, AtomOf("_NET_SUPPORTED"));
  const Atom wanted = AtomOf(hint);
  return std::any_of(supported.Longs.begin(), supported.Longs.end(),
                     [&](long atom) { return static_cast<Atom>(atom) == wanted; });
}

void SendToRoot(Window window, const char* message, std::array<long, 5> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = AtomOf(message);
  event.xclient.format = 32;
  std::copy(data.begin(), data.end(), event.xclient.data.l);
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

bool Focused(Window window) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  for (Window w = window; w != None && w != root; w = ParentOf(w)) {
    if (w == focus) return true;
  }
  return false;
}

// As a user gives a window the focus: through the window manager where it
// takes such requests, else directly.
void Focus(Window window) {
  if (Focused(window)) return;
  if (Supports("_NET_ACTIVE_WINDOW")) {
    SendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0, 0, 0});
    if (Poll(2000, [&] { return Focused(window); })) return;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  if (!Poll(WaitMs(), [&] { return Focused(window); })) Fail("cannot give " + Hex(window) + " the focus");
}

void Key(const std::string& name) {
  const KeySym keysym = XStringToKeysym(name.c_str());
  const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (code == 0) Fail("no key " + name);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
}

void WaitGeometry(Window window, int width, int height) {
  const bool sized = Poll(WaitMs(), [&] {
    const Rect r = InsideOf(window);
    return r.Width == width && r.Height == height;
  });
  if (!sized) Fail("the window is " + Text(InsideOf(window)) + ", not " + std::to_string(width) + "x" + std::to_string(height));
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

struct Glyphs {
  Font Id = None;
  int Ascent = 0;
};

// The text as the error box's font draws it, black on `background`, cut
// to its ink.
Picture TextPicture(Window like, const std::string& text, std::uint32_t background) {
  constexpr std::array fonts{"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1",
                             "-*-*-medium-r-normal--13-*-*-*-*-*-iso10646-1", "fixed"};
  XFontStruct* font = nullptr;
  for (const char* pattern : fonts) {
    if ((font = XLoadQueryFont(display, pattern)) != nullptr) break;
  }
  if (font == nullptr) Fail("no font");
  std::vector<XChar2b> glyphs;
  for (const char c : text) glyphs.push_back({0, static_cast<unsigned char>(c)});
  const int width = XTextWidth16(font, glyphs.data(), static_cast<int>(glyphs.size())) + 4;
  const int height = font->ascent + font->descent + 4;
  XWindowAttributes a{};
  XGetWindowAttributes(display, like, &a);
  const Pixmap pixmap = XCreatePixmap(display, like, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      static_cast<unsigned>(a.depth));
  XColor face{};
  face.red = static_cast<unsigned short>((background >> 16 & 0xFF) * 0x101);
  face.green = static_cast<unsigned short>((background >> 8 & 0xFF) * 0x101);
  face.blue = static_cast<unsigned short>((background & 0xFF) * 0x101);
  XAllocColor(display, a.colormap, &face);
  XColor ink{};
  XAllocColor(display, a.colormap, &ink);
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetForeground(display, gc, face.pixel);
  XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSetForeground(display, gc, ink.pixel);
  XSetFont(display, gc, font->fid);
  XDrawString16(display, pixmap, gc, 2, 2 + font->ascent, glyphs.data(), static_cast<int>(glyphs.size()));
  XImage* image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  Picture drawn{width, height, {}};
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const std::uint32_t rgb = Channel(pixel, a.visual->red_mask) << 16 | Channel(pixel, a.visual->green_mask) << 8 |
                                Channel(pixel, a.visual->blue_mask);
      drawn.Pixels.push_back(rgb);
      if (pixel != face.pixel) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  XDestroyImage(image);
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  XFreeFont(display, font);
  if (right < 0) Fail("the font draws no ink for " + text);
  Picture cut{right - left + 1, bottom - top + 1, {}};
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) cut.Pixels.push_back(drawn.At(x, y));
  }
  return cut;
}

Picture IconOn(const TBitmap& icon, std::uint32_t background) {
  Picture picture{icon.Width, icon.Height, {}};
  for (const std::uint32_t argb : icon.Pixels) picture.Pixels.push_back((argb >> 24) != 0 ? argb & 0xFFFFFF : background);
  return picture;
}

// The button's frame: from beside its label, across the face to the first
// pixel that is not face, on a row above the label and a column left of it.
std::optional<Rect> ButtonAround(const Picture& box, const Rect& label) {
  const std::uint32_t face = 0xE1E1E1;
  const int row = label.Y - 2, column = label.X - 2;
  if (row < 0 || column < 0 || box.At(column, row) != face) return std::nullopt;
  int left = column, right = column, top = row, bottom = row;
  while (left > 0 && box.At(left - 1, row) == face) --left;
  while (right + 1 < box.Width && box.At(right + 1, row) == face) ++right;
  while (top > 0 && box.At(column, top - 1) == face) --top;
  while (bottom + 1 < box.Height && box.At(column, bottom + 1) == face) ++bottom;
  // A grey inner edge, then a black outer one.
  if (left < 2 || top < 2 || right + 2 >= box.Width || bottom + 2 >= box.Height) return std::nullopt;
  const bool framed = box.At(left - 1, row) == 0xA0A0A0 && box.At(left - 2, row) == 0 &&
                      box.At(right + 1, row) == 0xA0A0A0 && box.At(right + 2, row) == 0 &&
                      box.At(column, top - 1) == 0xA0A0A0 && box.At(column, top - 2) == 0 &&
                      box.At(column, bottom + 1) == 0xA0A0A0 && box.At(column, bottom + 2) == 0;
  if (!framed) return std::nullopt;
  return Rect{left - 2, top - 2, right - left + 5, bottom - top + 5};
}

// A design's pixels as libXpm (X's own reader of the format) and the
// server's colour names make them: a reference that does not come from the
// program's own decoder.
TBitmap XpmPicture(const char* const* design) {
  XpmImage image{};
  if (XpmCreateXpmImageFromData(const_cast<char**>(design), &image, nullptr) != XpmSuccess) Fail("libXpm cannot read the design");
  std::vector<std::uint32_t> colours(image.ncolors);
  for (unsigned i = 0; i < image.ncolors; ++i) {
    const char* name = image.colorTable[i].c_color;
    XColor colour{};
    if (name == nullptr || strcasecmp(name, "None") == 0) {
      colours[i] = 0;
    } else if (XParseColor(display, DefaultColormap(display, DefaultScreen(display)), name, &colour) != 0) {
      colours[i] = 0xFF000000U | static_cast<std::uint32_t>(colour.red >> 8) << 16 |
                   static_cast<std::uint32_t>(colour.green >> 8) << 8 | static_cast<std::uint32_t>(colour.blue >> 8);
    } else {
      XpmFreeXpmImage(&image);
      Fail(std::string("the server does not know the colour ") + name);
    }
  }
  TBitmap picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
    picture.Pixels.push_back(colours[image.data[i]]);
  }
  XpmFreeXpmImage(&image);
  return picture;
}

void Box(Window box, const std::string& message) {
  const Picture shown = Shot(ParseTarget(Hex(box).c_str()));
  const auto icon = Locate(shown, IconOn(XpmPicture(ERRORICON_xpm), 0xF0F0F0));
  std::printf("icon %s\n", icon ? (std::to_string(icon->first) + " " + std::to_string(icon->second)).c_str() : "none");
  const Picture text = TextPicture(box, message, 0xF0F0F0);
  const auto at = Locate(shown, text);
  std::printf("text %s\n", at ? Text({at->first, at->second, text.Width, text.Height}).c_str() : "none");
  const Picture ok = TextPicture(box, "OK", 0xE1E1E1);
  const auto okAt = Locate(shown, ok);
  std::printf("ok %s\n", okAt ? Text({okAt->first, okAt->second, ok.Width, ok.Height}).c_str() : "none");
  const auto button = okAt ? ButtonAround(shown, {okAt->first, okAt->second, ok.Width, ok.Height}) : std::nullopt;
  std::printf("button %s\n", button ? Text(*button).c_str() : "none");
  if (!icon || !at || !okAt || !button) Fail("the box lacks a part");
}

// --- Commands ---

int Run(const std::vector<std::string>& a) {
  const auto need = [&](std::size_t count) {
    if (a.size() < count) throw Usage{};
  };
  need(1);
  const std::string& command = a[0];
  if (command == "ping") {
    XSync(display, False);
  } else if (command == "wm-ready") {
    WmReady();
  } else if (command == "find" || command == "wait") {
    need(3);
    const bool all = a.size() > 3 && a[3] == "all";
    std::vector<Window> found;
    if (command == "wait") {
      if (!Poll(WaitMs(), [&] { return !(found = Find(a[1], a[2], all)).empty(); })) Fail("no window with " + a[1] + " " + a[2]);
      found.resize(1);
    } else {
      found = Find(a[1], a[2], all);
    }
    for (const Window w : found) std::printf("%s\n", Hex(w).c_str());
  } else if (command == "gone") {
    need(2);
    const Window window = ParseWindow(a[1].c_str());
    if (!Poll(WaitMs(), [&] { return !Viewable(window); })) Fail("the window " + a[1] + " is still shown");
  } else if (command == "geometry" || command == "frame") {
    need(2);
    const Window window = ParseWindow(a[1].c_str());
    std::printf("%s\n", Text(GeometryOf(command == "frame" ? FrameOf(window) : window)).c_str());
  } else if (command == "props") {
    need(2);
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
  } else if (command == "title") {
    need(2);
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
  } else if (command == "icon") {
    need(2);
    const Property p = Read(ParseWindow(a[1].c_str()), AtomOf("_NET_WM_ICON"));
    std::vector<TBitmap> wanted;
    for (std::size_t i = 2; i < a.size(); ++i) wanted.push_back(ReadPng(a[i]));
    if (wanted.empty()) wanted.push_back(XpmPicture(MAINICON_xpm));
    std::vector<TBitmap> shown;
    for (std::size_t at = 0; at + 2 <= p.Longs.size();) {
      const long w = p.Longs[at], h = p.Longs[at + 1];
      const auto count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
      if (w <= 0 || h <= 0 || at + 2 + count > p.Longs.size()) Fail("_NET_WM_ICON is malformed");
      TBitmap icon{static_cast<int>(w), static_cast<int>(h), {}};
      for (std::size_t i = 0; i < count; ++i) icon.Pixels.push_back(static_cast<std::uint32_t>(p.Longs[at + 2 + i]));
      std::printf("size %ldx%ld\n", w, h);
      shown.push_back(std::move(icon));
      at += 2 + count;
    }
    for (const TBitmap& want : wanted) {
      const std::string size = std::to_string(want.Width) + "x" + std::to_string(want.Height);
      const auto icon = std::find_if(shown.begin(), shown.end(),
                                     [&](const TBitmap& b) { return b.Width == want.Width && b.Height == want.Height; });
      if (icon == shown.end()) Fail("no " + size + " icon");
      long differ = 0;
      for (std::size_t i = 0; i < want.Pixels.size(); ++i) {
        const std::uint32_t got = icon->Pixels[i], expected = want.Pixels[i];
        // Fully transparent pixels have no colour to compare.
        if (got == expected || ((got >> 24) == 0 && (expected >> 24) == 0)) continue;
        if (differ++ == 0) {
          std::printf("first difference at %zu,%zu: %08x, the icon has %08x\n", i % static_cast<std::size_t>(want.Width),
                      i / static_cast<std::size_t>(want.Width), got, expected);
        }
      }
      if (differ > 0) Fail(std::to_string(differ) + " pixels of the " + size + " icon differ");
      std::printf("%s equals the program's icon\n", size.c_str());
    }
  } else if (command == "shot") {
    need(3);
    const Picture shot = Shot(ParseTarget(a[1].c_str()));
    if (a[2].ends_with(".txt")) {
      WriteText(shot, a[2]);
    } else if (a[2].ends_with(".png")) {
      TBitmap opaque{shot.Width, shot.Height, {}};
      for (const std::uint32_t p : shot.Pixels) opaque.Pixels.push_back(0xFF000000u | p);
      const std::vector<std::uint8_t> png = EncodePng(opaque);
      std::ofstream file(a[2], std::ios::binary);
      file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      if (!file.flush()) Fail("cannot write " + a[2]);
    } else {
      WritePpm(shot, a[2]);
    }
  } else if (command == "same") {
    need(3);
    const Target target = ParseTarget(a[1].c_str());
    const Picture expected = ReadPpm(a[2]);
    std::optional<Rect> except;
    std::string keep;
    for (std::size_t i = 3; i + 1 < a.size(); i += 2) {
      if (a[i] == "keep") keep = a[i + 1];
      if (a[i] == "except") {
        const Rect other = GeometryOf(FrameOf(ParseWindow(a[i + 1].c_str())));
        const Rect self = target.Drawable == root ? target.Area : InsideOf(target.Drawable);
        except = Rect{other.X - self.X, other.Y - self.Y, other.Width, other.Height};
      }
    }
    Picture shown;
    Difference d;
    const char* limit = std::getenv("XPROBE_SAME_MS");
    if (Poll(limit != nullptr ? std::atoi(limit) : 10000, [&] {
          shown = Shot(target);
          d = Compare(shown, expected, except);
          return d.Count == 0;
        })) {
      return 0;
    }
    if (!keep.empty()) Keep(shown, expected, keep);
    Fail(std::to_string(d.Count) + " pixels differ from " + a[2] + "; " + d.First +
         (keep.empty() ? std::string() : "; see " + keep));
  } else if (command == "delete") {
    need(2);
    const Window window = ParseWindow(a[1].c_str());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(AtomOf("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
  } else if (command == "key") {
    need(3);
    const Window window = ParseWindow(a[1].c_str());
    Focus(window);
    for (std::size_t i = 2; i < a.size(); ++i) Key(a[i]);
  } else if (command == "click") {
    need(4);
    const Window window = ParseWindow(a[1].c_str());
    const Rect r = InsideOf(window);
    const unsigned button = a.size() > 4 ? static_cast<unsigned>(std::atoi(a[4].c_str())) : 1;
    XTestFakeMotionEvent(display, -1, r.X + std::atoi(a[2].c_str()), r.Y + std::atoi(a[3].c_str()), CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
  } else if (command == "drag") {
    need(6);
    const Rect r = InsideOf(ParseWindow(a[1].c_str()));
    XTestFakeMotionEvent(display, -1, r.X + std::atoi(a[2].c_str()), r.Y + std::atoi(a[3].c_str()), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeMotionEvent(display, -1, r.X + std::atoi(a[4].c_str()), r.Y + std::atoi(a[5].c_str()), CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
  } else if (command == "resize") {
    need(4);
    const Window window = ParseWindow(a[1].c_str());
    const int width = std::atoi(a[2].c_str()), height = std::atoi(a[3].c_str());
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    WaitGeometry(window, width, height);
  } else if (command == "move") {
    need(4);
    const Window window = ParseWindow(a[1].c_str());
    const int x = std::atoi(a[2].c_str()), y = std::atoi(a[3].c_str());
    XMoveWindow(display, window, x, y);
    XSync(display, False);
    const bool moved = Poll(WaitMs(), [&] {
      const Rect r = GeometryOf(FrameOf(window));
      return r.X == x && r.Y == y;
    });
    if (!moved) Fail("the frame is at " + Text(GeometryOf(FrameOf(window))));
  } else if (command == "storm") {
    need(5);
    const Window window = ParseWindow(a[1].c_str());
    const long count = std::atol(a[2].c_str());
    const int width = std::atoi(a[3].c_str()), height = std::atoi(a[4].c_str());
    for (long i = 1; i < count; ++i) {
      XResizeWindow(display, window, 260 + static_cast<unsigned>(i % 600), 260 + static_cast<unsigned>(i % 400));
    }
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    WaitGeometry(window, width, height);
  } else if (command == "uncover") {
    need(3);
    const Window window = ParseWindow(a[1].c_str());
    const Rect at = InsideOf(window);
    std::vector<Window> covers;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    for (std::size_t i = 2; i < a.size(); ++i) {
      Rect r;
      if (std::sscanf(a[i].c_str(), "%d,%d,%d,%d", &r.X, &r.Y, &r.Width, &r.Height) != 4) Fail("not an area: " + a[i]);
      covers.push_back(XCreateWindow(display, root, at.X + r.X, at.Y + r.Y, static_cast<unsigned>(r.Width),
                                     static_cast<unsigned>(r.Height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attributes));
      XMapRaised(display, covers.back());
    }
    XSync(display, False);
    if (!Poll(WaitMs(), [&] { return std::all_of(covers.begin(), covers.end(), Viewable); })) Fail("the covers do not show");
    for (const Window cover : covers) XDestroyWindow(display, cover);
    XSync(display, False);
  } else if (command == "grab") {
    need(2);
    XGrabServer(display);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(a[1].c_str())));
    XUngrabServer(display);
    XSync(display, False);
  } else if (command == "send-configure" || command == "send-destroy") {
    need(command == "send-destroy" ? 2 : 4);
    const Window window = ParseWindow(a[1].c_str());
    XEvent event{};
    if (command == "send-destroy") {
      event.xdestroywindow.type = DestroyNotify;
      event.xdestroywindow.event = window;
      event.xdestroywindow.window = window;
    } else {
      event.xconfigure.type = ConfigureNotify;
      event.xconfigure.event = window;
      event.xconfigure.window = window;
      event.xconfigure.width = std::atoi(a[2].c_str());
      event.xconfigure.height = std::atoi(a[3].c_str());
    }
    XSendEvent(display, window, False, StructureNotifyMask, &event);
    XSync(display, False);
  } else if (command == "set-extents") {
    need(6);
    std::array<long, 4> extents{};
    for (std::size_t i = 0; i < 4; ++i) extents[i] = std::atol(a[2 + i].c_str());
    XChangeProperty(display, ParseWindow(a[1].c_str()), AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(extents.data()), 4);
    XSync(display, False);
  } else if (command == "free-gcs") {
    need(2);
    // A client's resources share the top bits of its ids.
    const Window window = ParseWindow(a[1].c_str());
    const XID base = window & ~XID{0x1FFFFF};
    for (XID id = base; id < base + 256; ++id) FreeGcOfAnyClient(display, id);
    XSync(display, False);
  } else if (command == "box") {
    need(3);
    Box(ParseWindow(a[1].c_str()), a[2]);
  } else {
    throw Usage{};
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xprobe COMMAND ARGS (the commands are listed at the head of xprobe.cpp)\n");
    return 2;
  }
  std::setlocale(LC_ALL, "C.UTF-8");  // for Xlib's text conversions
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xprobe: cannot open the display %s\n", XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(CountError);
  root = DefaultRootWindow(display);
  int code = 0;
  try {
    code = Run({argv + 1, argv + argc});
  } catch (const Usage&) {
    std::fprintf(stderr, "xprobe %s: wrong arguments (the commands are listed at the head of xprobe.cpp)\n", argv[1]);
    code = 2;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "xprobe %s: %s\n", argv[1], failure.what.c_str());
    code = 1;
  }
  std::fflush(stdout);
  XCloseDisplay(display);
  return code;
}
