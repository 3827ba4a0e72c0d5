// Another client at its worst: random synthetic events and properties, as
// any client may send or set them, to a program's windows.
#include <random>

#include "probe.h"

namespace probe {

namespace {

// Every core event type a client may send (2, KeyPress, to 34,
// MappingNotify), its bytes random, to WINDOW; a ClientMessage is
// WM_PROTOCOLS half the time, in any format with any data, but never the
// one close a window manager sends (WM_DELETE_WINDOW in format 32).
void SendRandomEvent(std::mt19937& random, Window window, Atom protocols, Atom deleteWindow) {
  XEvent event{};
  auto* bytes = reinterpret_cast<unsigned char*>(&event);
  for (std::size_t i = 0; i < sizeof event; ++i) bytes[i] = static_cast<unsigned char>(random());
  event.type = 2 + static_cast<int>(random() % 33);
  event.xany.display = display;
  // The window most events name: theirs mostly, now and then any.
  event.xany.window = random() % 10 != 0 ? window : static_cast<Window>(random());
  if (event.type == ClientMessage) {
    if (random() % 2 == 0) event.xclient.message_type = protocols;
    const int formats[] = {8, 16, 32};
    event.xclient.format = formats[random() % 3];
    if (random() % 4 == 0) event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    if (event.xclient.message_type == protocols && event.xclient.format == 32 &&
        static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
      event.xclient.format = 8;
    }
  } else if (event.type == Expose || event.type == ConfigureNotify) {
    // Sizes and places from small to absurd.
    const int scale = 1 << (random() % 16);
    event.xexpose.x = static_cast<int>(random() % 2000) - 1000;
    event.xexpose.y = static_cast<int>(random() % 2000) - 1000;
    event.xexpose.width = static_cast<int>(random() % static_cast<unsigned>(scale));
    event.xexpose.height = static_cast<int>(random() % static_cast<unsigned>(scale));
  }
  XSendEvent(display, window, False, NoEventMask, &event);
}

// A property of Form1 set to random bytes of any type, format and length,
// or deleted; _NET_FRAME_EXTENTS and _NET_WM_STATE among them, their values
// drawn from all 32 bits (a frame that fits the window stays improbable).
void ChangeRandomProperty(std::mt19937& random, Window window, const std::vector<Atom>& names,
                          const std::vector<Atom>& types) {
  const Atom name = names[random() % names.size()];
  if (random() % 5 == 0) {
    XDeleteProperty(display, window, name);
    return;
  }
  const int formats[] = {8, 16, 32};
  const int format = formats[random() % 3];
  const int count = static_cast<int>(random() % 12);
  std::vector<long> longs(static_cast<std::size_t>(count) + 1);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 4 + 1);
  std::vector<short> shorts(static_cast<std::size_t>(count) + 1);
  for (long& value : longs) value = static_cast<long>(static_cast<std::int32_t>(random()));
  for (unsigned char& value : bytes) value = static_cast<unsigned char>(random());
  for (short& value : shorts) value = static_cast<short>(random());
  const unsigned char* data = format == 32   ? reinterpret_cast<const unsigned char*>(longs.data())
                              : format == 16 ? reinterpret_cast<const unsigned char*>(shorts.data())
                                             : bytes.data();
  XChangeProperty(display, window, name, types[random() % types.size()], format,
                  random() % 4 == 0 ? PropModeAppend : PropModeReplace, data, format == 8 ? count * 4 : count);
}

// fuzz PID SEED MS: random events to the windows of the program with that
// _NET_WM_PID (its main window and any error box), random properties on its
// main window, for MS milliseconds. Says how many of each it sent.
int RunFuzz(const Args& a) {
  Need(a, 4);
  const std::string& pid = a[1];
  const auto seed = static_cast<std::uint32_t>(std::strtoul(a[2].c_str(), nullptr, 10));
  const int ms = std::atoi(a[3].c_str());
  std::mt19937 random(seed);
  const Atom protocols = AtomOf("WM_PROTOCOLS"), deleteWindow = AtomOf("WM_DELETE_WINDOW");
  const std::vector<Atom> names{AtomOf("_NET_FRAME_EXTENTS"), AtomOf("_NET_WM_STATE"), AtomOf("WM_STATE"),
                                AtomOf("STRELKA_FUZZ_A"), AtomOf("STRELKA_FUZZ_B"), AtomOf("_NET_WM_DESKTOP")};
  const std::vector<Atom> types{XA_CARDINAL, XA_ATOM, XA_STRING, XA_INTEGER, XA_WINDOW, AtomOf("STRELKA_FUZZ_TYPE")};
  long events = 0, properties = 0;
  std::vector<Window> windows;
  Window main = None;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (long round = 0; std::chrono::steady_clock::now() < until; ++round) {
    if (round % 200 == 0) {
      windows = Find("pid", pid, true);
      if (windows.empty()) Fail("the program has no window (pid " + pid + ")");
      // Its main window is the one named Form1.
      main = windows.front();
      for (const Window window : windows) {
        if (Matches(window, "name", "Form1")) main = window;
      }
      XSync(display, False);  // at the program's pace, not the server's queue's
    }
    if (random() % 5 == 0) {
      ChangeRandomProperty(random, main, names, types);
      ++properties;
    } else {
      SendRandomEvent(random, windows[random() % windows.size()], protocols, deleteWindow);
      ++events;
    }
  }
  XSync(display, False);
  std::printf("seed %u: %ld events, %ld properties in %d ms\n", seed, events, properties, ms);
  return 0;
}

const TCommand kCommands[] = {
    {"fuzz", RunFuzz},
};

}  // namespace

std::span<const TCommand> FuzzCommands() { return kCommands; }

}  // namespace probe
