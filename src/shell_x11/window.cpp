#include "shell_x11/window.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <vector>

#include "shell_x11/text.h"

TAtoms InternAtoms(Display* display) {
  std::array names{"WM_PROTOCOLS",
                   "WM_DELETE_WINDOW",
                   "_NET_WM_NAME",
                   "UTF8_STRING",
                   "_NET_WM_PID",
                   "_NET_WM_ICON",
                   "_NET_FRAME_EXTENTS",
                   "_NET_WM_STATE",
                   "_NET_WM_STATE_MAXIMIZED_VERT",
                   "_NET_WM_STATE_MAXIMIZED_HORZ",
                   "_NET_WM_STATE_HIDDEN",
                   "_NET_WM_STATE_FULLSCREEN",
                   "_NET_WM_STATE_MODAL",
                   "_NET_WM_WINDOW_TYPE",
                   "_NET_WM_WINDOW_TYPE_DIALOG",
                   "COMPOUND_TEXT"};
  std::array<Atom, names.size()> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False, atoms.data());
  return {atoms[0], atoms[1], atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6], atoms[7],
          atoms[8], atoms[9], atoms[10], atoms[11], atoms[12], atoms[13], atoms[14], atoms[15]};
}

namespace {

int BitsPerPixel(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  // Every server has formats: none means Xlib's memory ran out.
  if (formats == nullptr) throw std::bad_alloc();
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  XFree(formats);
  return bits;
}

bool Usable(const XVisualInfo& visual) { return visual.c_class == TrueColor && visual.depth >= 15; }

}  // namespace

TVisual ChooseVisual(Display* display, int screen) {
  XVisualInfo wanted{};
  wanted.screen = screen;
  int count = 0;
  XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
  // The screen has its own visual at least: none means Xlib's memory ran out.
  if (visuals == nullptr) throw std::bad_alloc();
  const VisualID own = XVisualIDFromVisual(DefaultVisual(display, screen));
  constexpr std::array<int, 5> preferred{24, 32, 30, 16, 15};
  const auto rank = [&](const XVisualInfo& visual) {
    if (visual.visualid == own) return 0;
    return 1 + static_cast<int>(std::find(preferred.begin(), preferred.end(), visual.depth) - preferred.begin());
  };
  TVisual chosen;
  for (int i = 0; i < count; ++i) {
    const XVisualInfo& visual = visuals[i];
    const int bits = BitsPerPixel(display, visual.depth);
    if (!Usable(visual) || (bits != 16 && bits != 24 && bits != 32)) continue;
    if (chosen.BitsPerPixel == 0 || rank(visual) < rank(chosen.Info)) chosen = {visual, bits};
  }
  XFree(visuals);
  if (chosen.BitsPerPixel == 0) {
    throw std::runtime_error("The display cannot show the window: it has " +
                             std::to_string(DefaultDepth(display, screen)) + " bits a pixel, 15 or more are needed");
  }
  return chosen;
}

Window MakeWindow(Display* display, int screen, const TAtoms& atoms, const XVisualInfo& visual,
                  const TWindowDesign& design) {
  XSetWindowAttributes attributes{};
  unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
  attributes.background_pixel = design.Background;
  attributes.border_pixel = 0;
  attributes.event_mask = design.Events;
  if (visual.visual != DefaultVisual(display, screen)) {
    attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone);
    mask |= CWColormap;
  }
  const Window window = XCreateWindow(display, RootWindow(display, screen), design.Left, design.Top,
                                      static_cast<unsigned>(design.Width), static_cast<unsigned>(design.Height), 0,
                                      visual.depth, InputOutput, visual.visual, mask, &attributes);

  // The title as the conventions want it: _NET_WM_NAME in valid UTF-8 (a
  // file's name may not be), WM_NAME in Latin-1 (STRING) where the text has
  // no other characters, else COMPOUND_TEXT, so that every reader of the
  // older property finds the window; WM_CLASS in Latin-1. Made here, not by
  // Xlib's locale machinery, which crashes when its memory runs out.
  const std::string title = ValidUtf8(design.Title);
  XChangeProperty(display, window, atoms.NetWmName, atoms.Utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  const TTitleText name = TitleText(DecodeUtf8(title));
  XChangeProperty(display, window, XA_WM_NAME, name.Compound ? atoms.CompoundText : XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(name.Bytes.data()), static_cast<int>(name.Bytes.size()));

  std::string className = Latin1(DecodeUtf8(design.ClassName));
  XClassHint classHint{className.data(), className.data()};
  XSizeHints size{};
  size.flags = USPosition | USSize | PWinGravity;
  size.x = design.Left;
  size.y = design.Top;
  size.width = design.Width;
  size.height = design.Height;
  size.win_gravity = NorthWestGravity;
  if (design.FixedSize) {
    size.flags |= PMinSize | PMaxSize;
    size.min_width = size.max_width = design.Width;
    size.min_height = size.max_height = design.Height;
  }
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  // Also WM_CLIENT_MACHINE, from the host's name.
  XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, &size, &hints, &classHint);

  const long pid = getpid();
  XChangeProperty(display, window, atoms.NetWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom protocols = atoms.WmDeleteWindow;
  XSetWMProtocols(display, window, &protocols, 1);
  return window;
}

void SetIcon(Display* display, Window window, const TAtoms& atoms, const TBitmap& icon) {
  // Format-32 properties travel as longs on the client side.
  std::vector<long> data;
  data.reserve(icon.Pixels.size() + 2);
  data.push_back(icon.Width);
  data.push_back(icon.Height);
  for (const std::uint32_t pixel : icon.Pixels) data.push_back(static_cast<long>(pixel));
  XChangeProperty(display, window, atoms.NetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

namespace {

// A property of 32-bit items; empty when it is missing.
std::vector<long> LongsOf(Display* display, Window window, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      actual == type && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

}  // namespace

bool FrameExtents(Display* display, Window window, const TAtoms& atoms, std::span<long, 4> extents) {
  const std::vector<long> values = LongsOf(display, window, atoms.NetFrameExtents, XA_CARDINAL);
  if (values.size() != 4) return false;
  std::copy(values.begin(), values.end(), extents.begin());
  return true;
}

bool PlacedByDesktop(Display* display, Window window, const TAtoms& atoms) {
  const std::vector<long> states = LongsOf(display, window, atoms.NetWmState, XA_ATOM);
  return std::any_of(states.begin(), states.end(), [&](long state) {
    const auto atom = static_cast<Atom>(state);
    return atom == atoms.NetWmStateMaximizedVert || atom == atoms.NetWmStateMaximizedHorz ||
           atom == atoms.NetWmStateHidden || atom == atoms.NetWmStateFullscreen;
  });
}
