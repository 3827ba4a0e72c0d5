#pragma once
// What the probe's parts share: the connection, failing, waiting, and the
// helpers of each part. Each command is a function in the part it belongs
// to, listed in that part's table (main.cpp reads them all).
#include <strings.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/png.h"
#include "toolkit/xpm.h"

extern "C" void FreeGcOfAnyClient(Display* display, unsigned long id);

namespace probe {

extern Display* display;
extern Window root;
extern int errors;  // X errors so far: a window may vanish while it is looked at

struct Failure {
  std::string what;
};
struct Usage {};
int CountError(Display* /*display*/, XErrorEvent* /*error*/);
[[noreturn]] void Fail(const std::string& what);
int WaitMs();
// Tries `done` every 20 ms until it holds or `limitMs` have passed.
bool Poll(int limitMs, const std::function<bool()>& done);
Atom AtomOf(const char* name);
std::string NameOf(Atom atom);
std::string Hex(unsigned long value);

// A command's words: its name first, then its arguments.
using Args = std::vector<std::string>;
// Fewer than `count` words is a usage error.
void Need(const Args& a, std::size_t count);
struct TCommand {
  const char* Name;
  int (*Run)(const Args& a);
};

// --- Finding windows and their properties (windows.cpp) ---
struct Property {
  Atom Type = None;
  int Format = 0;
  std::vector<unsigned char> Bytes;  // format 8
  std::vector<long> Longs;           // format 32 (longs on the client side)
  bool Present() const { return Type != None; }
};
struct Rect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
Property Read(Window window, Atom name);
std::string Quoted(const unsigned char* text, std::size_t length);
// Strings separated by NULs (WM_CLASS has two), each quoted.
std::string Strings(const std::vector<unsigned char>& bytes);
std::string Hints(const std::vector<long>& longs);
std::string SizeHints(const std::vector<long>& longs);
std::string Value(const Property& p);
Window ParseWindow(const char* text);
std::vector<Window> Children(Window window);
Window ParentOf(Window window);
bool Exists(Window window);
bool Viewable(Window window);
// The client window in a top-level one: itself or the descendant the window
// manager has set WM_STATE on.
Window ClientIn(Window window, int depth = 0);
// Every client window: the managed ones, and, where no window manager
// manages them, the root's own children that a client made.
std::vector<Window> Clients();
std::string TextOf(const Property& p);
bool Matches(Window window, const std::string& by, const std::string& value);
std::vector<Window> Find(const std::string& by, const std::string& value, bool all);
// Where the window's own pixels are on the screen (inside its X border).
Rect InsideOf(Window window, int* border = nullptr);
// Where the window is on the screen and how large, its X border included.
Rect GeometryOf(Window window);
Window FrameOf(Window window);
std::string Text(const Rect& r);
// A window manager is ready once it has managed a window of ours and let
// it go again: its loop answers. A window mapped in its first moments may
// be left alone until some other event comes: one left alone is replaced,
// after a wait that grows (a busy machine may be slow to manage it).
void WmReady();
std::span<const TCommand> WindowCommands();

// --- Pixels (pictures.cpp) ---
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
struct Difference {
  long Count = 0;
  std::string First;
};
Target ParseTarget(const char* text);
// Channels read through the visual's masks, scaled to 8 bits (rounded down,
// so that 5 bits of 30 read 246).
std::uint32_t Channel(unsigned long pixel, unsigned long mask);
Picture Shot(const Target& target);
void WritePpm(const Picture& picture, const std::string& path);
void WriteText(const Picture& picture, const std::string& path);
Picture ReadPpm(const std::string& path);
std::string Rgb(std::uint32_t pixel);
Difference Compare(const Picture& shown, const Picture& expected, const std::optional<Rect>& except);
void Keep(const Picture& shown, const Picture& expected, const std::string& folder);
// Where `part` stands in `picture`, exactly; none when it is nowhere.
std::optional<std::pair<int, int>> Locate(const Picture& picture, const Picture& part);
TBitmap ReadPng(const std::string& path);
std::span<const TCommand> PictureCommands();

// --- Acting as a user or another client does (acting.cpp) ---
bool Supports(const char* hint);
void SendToRoot(Window window, const char* message, std::array<long, 5> data);
bool Focused(Window window);
// As a user gives a window the focus: through the window manager where it
// takes such requests, else directly.
void Focus(Window window);
void Key(const std::string& name);
void WaitGeometry(Window window, int width, int height);
std::span<const TCommand> ActingCommands();

// --- The error box (box.cpp) ---
struct Glyphs {
  Font Id = None;
  int Ascent = 0;
};
// Where text's ink stands on its line.
struct TextLine {
  int InkToBaseline = 0, Ascent = 0, Descent = 0;
};
// The text as the error box's font draws it, black on `background`, cut
// to its ink; `line`, if given, gets where the ink stands on its line.
Picture TextPicture(Window like, const std::string& text, std::uint32_t background, TextLine* line = nullptr);
Picture IconOn(const TBitmap& icon, std::uint32_t background);
// The button's frame: from beside its label, across the face to the first
// pixel that is not face, on a row above the label and a column left of it.
std::optional<Rect> ButtonAround(const Picture& box, const Rect& label);
// A design's pixels as libXpm (X's own reader of the format) and the
// server's colour names make them: a reference that does not come from the
// program's own decoder.
TBitmap XpmPicture(const char* const* design);
void Box(Window box, const std::string& message);
std::span<const TCommand> BoxCommands();

// --- Another client at its worst (fuzz.cpp) ---
std::span<const TCommand> FuzzCommands();

}  // namespace probe
