// Acting as a user or another client does: keys, clicks, sizes, covers,
// grabs, synthetic events, freed resources.
#include "probe.h"

namespace probe {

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

namespace {

// WM_PROTOCOLS with one protocol, as a window manager sends it ("delete":
// WM_DELETE_WINDOW, format 32), or any protocol in any format, as any
// client may.
int RunDelete(const Args& a) {
  const bool any = a[0] == "protocol";
  Need(a, any ? 4 : 2);
  const Window window = ParseWindow(a[1].c_str());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = AtomOf("WM_PROTOCOLS");
  event.xclient.format = any ? std::atoi(a[3].c_str()) : 32;
  const long protocol = static_cast<long>(AtomOf(any ? a[2].c_str() : "WM_DELETE_WINDOW"));
  if (event.xclient.format == 8) {
    for (int i = 0; i < 4; ++i) event.xclient.data.b[i] = static_cast<char>(protocol >> (8 * i));
  } else if (event.xclient.format == 16) {
    event.xclient.data.s[0] = static_cast<short>(protocol);
    event.xclient.data.s[1] = static_cast<short>(protocol >> 16);
  } else {
    event.xclient.data.l[0] = protocol;
    event.xclient.data.l[1] = CurrentTime;
  }
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int RunKey(const Args& a) {
  Need(a, 3);
  const Window window = ParseWindow(a[1].c_str());
  Focus(window);
  for (std::size_t i = 2; i < a.size(); ++i) Key(a[i]);
  return 0;
}

// The pointer moved to X Y of the screen, and seen there before anything
// else happens: a window manager's grab on a press holds the pointer's
// events back, and a button let go before the motion came would count as
// let go where the pointer was.
void PointerTo(int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  const bool there = Poll(WaitMs(), [&] {
    Window rootOf = None, child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    return XQueryPointer(display, root, &rootOf, &child, &rootX, &rootY, &windowX, &windowY, &mask) != 0 &&
           rootX == x && rootY == y;
  });
  if (!there) Fail("the pointer does not come to " + std::to_string(x) + "," + std::to_string(y));
}

int RunClick(const Args& a) {
  Need(a, 4);
  const Window window = ParseWindow(a[1].c_str());
  const Rect r = InsideOf(window);
  const unsigned button = a.size() > 4 ? static_cast<unsigned>(std::atoi(a[4].c_str())) : 1;
  PointerTo(r.X + std::atoi(a[2].c_str()), r.Y + std::atoi(a[3].c_str()));
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
  return 0;
}

int RunDrag(const Args& a) {
  Need(a, 6);
  const Rect r = InsideOf(ParseWindow(a[1].c_str()));
  PointerTo(r.X + std::atoi(a[2].c_str()), r.Y + std::atoi(a[3].c_str()));
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  PointerTo(r.X + std::atoi(a[4].c_str()), r.Y + std::atoi(a[5].c_str()));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  return 0;
}

int RunResize(const Args& a) {
  Need(a, 4);
  const Window window = ParseWindow(a[1].c_str());
  const int width = std::atoi(a[2].c_str()), height = std::atoi(a[3].c_str());
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
  WaitGeometry(window, width, height);
  return 0;
}

int RunMove(const Args& a) {
  Need(a, 4);
  const Window window = ParseWindow(a[1].c_str());
  const int x = std::atoi(a[2].c_str()), y = std::atoi(a[3].c_str());
  XMoveWindow(display, window, x, y);
  XSync(display, False);
  const bool moved = Poll(WaitMs(), [&] {
    const Rect r = GeometryOf(FrameOf(window));
    return r.X == x && r.Y == y;
  });
  if (!moved) Fail("the frame is at " + Text(GeometryOf(FrameOf(window))));
  return 0;
}

int RunStorm(const Args& a) {
  Need(a, 5);
  const Window window = ParseWindow(a[1].c_str());
  const long count = std::atol(a[2].c_str());
  const int width = std::atoi(a[3].c_str()), height = std::atoi(a[4].c_str());
  for (long i = 1; i < count; ++i) {
    XResizeWindow(display, window, 260 + static_cast<unsigned>(i % 600), 260 + static_cast<unsigned>(i % 400));
  }
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
  WaitGeometry(window, width, height);
  return 0;
}

int RunUncover(const Args& a) {
  Need(a, 3);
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
  return 0;
}

int RunGrab(const Args& a) {
  Need(a, 2);
  XGrabServer(display);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(a[1].c_str())));
  XUngrabServer(display);
  XSync(display, False);
  return 0;
}

// A window manager of the simplest kind that maximises every window it
// maps, then does what its clients ask: a desktop that honours a maximised
// window's own resize, as openbox does not. Each window is told borders of
// 1 (_NET_FRAME_EXTENTS). How it tells the rest, in which order:
//   (default)    _NET_WM_STATE maximised, the size, the map, the borders
//   state-first  _NET_WM_STATE maximised and the borders, the map, then the
//                size (the borders come before any new size)
//   tiling       the size, the map, the borders, and no _NET_WM_STATE (a
//                tiling desktop sizes windows without saying maximised)
int RunMaximisingWm(const Args& a) {
  const std::string order = a.size() > 1 ? a[1] : "";
  if (!order.empty() && order != "state-first" && order != "tiling") throw Usage{};
  XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  if (errors > 0) Fail("another window manager runs");
  const Atom state = AtomOf("_NET_WM_STATE"), extents = AtomOf("_NET_FRAME_EXTENTS"), wmState = AtomOf("WM_STATE");
  const std::array<long, 2> maximised{static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                                      static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ"))};
  const std::array<long, 4> borders{1, 1, 1, 1};
  const std::array<long, 2> normal{NormalState, None};
  const int screen = DefaultScreen(display);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapRequest) {
      const Window window = event.xmaprequest.window;
      const auto tellState = [&] {
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(maximised.data()), 2);
      };
      const auto tellBorders = [&] {
        XChangeProperty(display, window, extents, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(borders.data()), 4);
      };
      const auto maximise = [&] {
        XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                          static_cast<unsigned>(DisplayHeight(display, screen)));
      };
      XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(normal.data()), 2);
      if (order == "state-first") {
        tellState();
        tellBorders();
        XMapWindow(display, window);
        maximise();
      } else {
        if (order.empty()) tellState();
        maximise();
        XMapWindow(display, window);
        tellBorders();
      }
    } else if (event.type == ConfigureRequest) {
      const XConfigureRequestEvent& asked = event.xconfigurerequest;
      XWindowChanges changes{asked.x, asked.y, asked.width, asked.height, asked.border_width, asked.above, asked.detail};
      XConfigureWindow(display, asked.window, static_cast<unsigned>(asked.value_mask), &changes);
    }
    XFlush(display);
  }
}

int RunSendConfigure(const Args& a) {
  const std::string& command = a[0];
  Need(a, command == "send-destroy" ? 2 : 4);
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
  return 0;
}

int RunSetExtents(const Args& a) {
  Need(a, 6);
  std::array<long, 4> extents{};
  for (std::size_t i = 0; i < 4; ++i) extents[i] = std::atol(a[2 + i].c_str());
  XChangeProperty(display, ParseWindow(a[1].c_str()), AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(extents.data()), 4);
  XSync(display, False);
  return 0;
}

int RunFreeGcs(const Args& a) {
  Need(a, 2);
  // A client's resources share the top bits of its ids.
  const Window window = ParseWindow(a[1].c_str());
  const XID base = window & ~XID{0x1FFFFF};
  for (XID id = base; id < base + 256; ++id) FreeGcOfAnyClient(display, id);
  XSync(display, False);
  return 0;
}

const TCommand kCommands[] = {
    {"delete", RunDelete},
    {"protocol", RunDelete},
    {"key", RunKey},
    {"click", RunClick},
    {"drag", RunDrag},
    {"resize", RunResize},
    {"move", RunMove},
    {"storm", RunStorm},
    {"uncover", RunUncover},
    {"grab", RunGrab},
    {"maximising-wm", RunMaximisingWm},
    {"send-configure", RunSendConfigure},
    {"send-destroy", RunSendConfigure},
    {"set-extents", RunSetExtents},
    {"free-gcs", RunFreeGcs},
};

}  // namespace

std::span<const TCommand> ActingCommands() { return kCommands; }

}  // namespace probe
