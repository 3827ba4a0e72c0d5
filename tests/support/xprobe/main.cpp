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
//   raw WINDOW NAME            a text property's bytes as they are (format 8)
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
//   protocol WINDOW ATOM FORMAT
//                              WM_PROTOCOLS with that protocol, in format 8,
//                              16 or 32 (the atom's bytes as the format
//                              packs them), as any client may send it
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
//   maximising-wm [ORDER]      runs as a window manager that maximises each
//                              window it maps (borders of 1 in
//                              _NET_FRAME_EXTENTS) and grants every
//                              configure request, until it is killed; ORDER
//                              state-first tells the state and borders
//                              before the size, tiling gives the size with
//                              no _NET_WM_STATE (acting.cpp says more)
//   grab MS                    holds a server grab for MS milliseconds: no
//                              other client is served meanwhile
//   send-configure WINDOW W H  a synthetic ConfigureNotify of that size, as
//                              any client can send one
//   send-destroy WINDOW        a synthetic DestroyNotify
//   set-extents WINDOW L R T B _NET_FRAME_EXTENTS as another client may set it
//   free-gcs WINDOW            frees every GC of the window's client, as any
//                              client can (resource ids are not guarded)
//   fuzz PID SEED MS           for MS milliseconds, random synthetic events of
//                              every core type to the windows of the program
//                              with that _NET_WM_PID, and random properties
//                              set and deleted on its main window, from SEED
//                              (fuzz.cpp says which; never the close a window
//                              manager sends)
//   box WINDOW MESSAGE         the error box's parts, found in its pixels:
//                              "icon X Y" (the error icon, exactly), "text X Y
//                              W H" (the message, as the box's font draws
//                              it, by its ink), "line BASELINE ASCENT
//                              DESCENT" (the message's line: its baseline's
//                              row and its font's rows above and below it),
//                              "ok X Y W H", "button X Y W H" (the frame
//                              around OK); "none" for a part not found
#include "probe.h"

#include <clocale>

namespace probe {

Display* display = nullptr;
Window root = None;
int errors = 0;  // X errors so far: a window may vanish while it is looked at

int CountError(Display* /*display*/, XErrorEvent* /*error*/) {
  ++errors;
  return 0;
}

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

void Need(const Args& a, std::size_t count) {
  if (a.size() < count) throw Usage{};
}

}  // namespace probe

using namespace probe;

namespace {

int Run(const Args& a) {
  Need(a, 1);
  for (const auto& part : {WindowCommands(), PictureCommands(), ActingCommands(), BoxCommands(), FuzzCommands()}) {
    for (const TCommand& command : part) {
      if (a[0] == command.Name) return command.Run(a);
    }
  }
  throw Usage{};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xprobe COMMAND ARGS (the commands are listed at the head of xprobe/main.cpp)\n");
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
    std::fprintf(stderr, "xprobe %s: wrong arguments (the commands are listed at the head of xprobe/main.cpp)\n", argv[1]);
    code = 2;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "xprobe %s: %s\n", argv[1], failure.what.c_str());
    code = 1;
  }
  std::fflush(stdout);
  XCloseDisplay(display);
  return code;
}
