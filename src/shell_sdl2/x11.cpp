#include "shell_sdl2/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A visual SDL can make a window surface for: true colour of 15, 16 or 24
// bits, or 32 with 8 bits a channel. SDL knows no format for 30 bits.
bool Drawable(const XVisualInfo& visual) {
  if (visual.c_class != TrueColor) return false;
  if (visual.depth == 32) return visual.red_mask == 0xFF0000 && visual.green_mask == 0xFF00 && visual.blue_mask == 0xFF;
  return visual.depth == 15 || visual.depth == 16 || visual.depth == 24;
}

// The screen's own visual where SDL can draw on it; otherwise the best
// other one of its screen (24 bits, then 32, then fewer); 0 for none.
VisualID ChooseVisual(Display* display) {
  const int screen = DefaultScreen(display);
  const VisualID own = XVisualIDFromVisual(DefaultVisual(display, screen));
  XVisualInfo wanted{};
  wanted.screen = screen;
  int count = 0;
  XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
  VisualID best = 0;
  int bestRank = 0;
  for (int i = 0; i < count; ++i) {
    if (!Drawable(visuals[i])) continue;
    if (visuals[i].visualid == own) {
      best = own;
      break;
    }
    constexpr std::array<int, 4> preferred{24, 32, 16, 15};
    const int rank = static_cast<int>(preferred.end() - std::find(preferred.begin(), preferred.end(), visuals[i].depth));
    if (rank > bestRank) best = visuals[i].visualid, bestRank = rank;
  }
  XFree(visuals);
  return best;
}

std::array<char, 512> lostLine{};
pid_t owner = 0;

// Xlib calls this when the connection is gone, and ends the process if it
// returns. Nothing may run on the dead connection any more (tearing SDL
// down there spins forever), so the process ends here and now. A forked
// child (SDL's message box) ends silently.
int ConnectionLost(Display* /*display*/) {
  if (getpid() == owner) {
    const ssize_t written = write(STDERR_FILENO, lostLine.data(), std::strlen(lostLine.data()));
    static_cast<void>(written);
  }
  _exit(1);
}

}  // namespace

TX11Preparation::TX11Preparation() {
  // The input method would parse the locale's whole Compose table at start.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  // An address libdbus cannot use: it fails at once instead of connecting,
  // or launching a bus that outlives the program.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // SDL prefers DirectColor visuals and fills their colour maps with a ramp
  // that tints every colour on 16-bit screens.
  setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 1);

  if (std::getenv("SDL_VIDEO_X11_VISUALID") != nullptr) return;
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;  // SDL_Init says so
  const VisualID visual = ChooseVisual(display_);
  if (visual != 0 && visual != XVisualIDFromVisual(DefaultVisual(display_, DefaultScreen(display_)))) {
    std::array<char, 32> id{};
    std::snprintf(id.data(), id.size(), "0x%lx", visual);
    setenv("SDL_VIDEO_X11_VISUALID", id.data(), 1);
  }
}

TX11Preparation::~TX11Preparation() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

TX11Link LinkX11(SDL_Window* window, std::uint32_t background, const std::string& title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) return {};
  Display* display = info.info.x11.display;

  // Without a background the window shows whatever was on the screen until
  // its first picture is up.
  XSetWindowBackground(display, info.info.x11.window, background);

  // SDL asks for raw pointer events of the whole screen, for relative mouse
  // modes the program never uses: every mouse move anywhere would wake it.
  std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> none{};
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(none.size()), none.data()};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);

  std::snprintf(lostLine.data(), lostLine.size(), "%s: Lost the connection to the display %s\n", title.c_str(),
                DisplayString(display));
  owner = getpid();
  XSetIOErrorHandler(ConnectionLost);
  XFlush(display);
  return {display};
}

void WaitForX11(const TX11Link& link, int milliseconds) {
  // Xlib may already hold events that came in with a reply; XPending also
  // sends what is still buffered, before the sleep.
  if (XPending(link.Display) > 0) return;
  pollfd connection{ConnectionNumber(link.Display), POLLIN, 0};
  poll(&connection, 1, milliseconds);
}
