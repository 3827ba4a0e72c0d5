#pragma once

#include <xcb/xcb.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "shell_x11/connection.h"
#include "toolkit/xpm.h"

// The atoms the shell and its error box use.
struct TAtoms {
  xcb_atom_t WmProtocols, WmDeleteWindow, NetWmName, Utf8String, NetWmPid, NetWmIcon, NetFrameExtents, NetWmState,
      NetWmStateMaximizedVert, NetWmStateMaximizedHorz, NetWmStateHidden, NetWmStateFullscreen, NetWmStateModal,
      NetWmWindowType, NetWmWindowTypeDialog, CompoundText;
};

// Asking for them, and taking the answers (a refusal throws: std::bad_alloc
// for BadAlloc, else std::runtime_error naming the error), apart, so that
// other requests go in the same round trip.
class TAtomRequests {
 public:
  explicit TAtomRequests(xcb_connection_t* connection);
  TAtoms Take();

 private:
  xcb_connection_t* connection_;
  std::array<xcb_intern_atom_cookie_t, 16> cookies_{};
};

// A true-colour visual of the screen with 15 bits a pixel or more (its own
// where it has one, else the deepest other), and the layout of its images.
// Throws std::runtime_error where the screen has none.
struct TVisual {
  xcb_visualid_t Id = 0;
  std::uint8_t Depth = 0;
  std::uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
  int BitsPerPixel = 0;
  int ScanlinePad = 32;
  bool Own = false;  // the screen's own (root) visual
};
TVisual ChooseVisual(const xcb_setup_t* setup, const xcb_screen_t* screen);

// The screen DISPLAY names.
const xcb_screen_t* ScreenOf(const xcb_setup_t* setup, int number);

// A window's title and class as its properties hold them: _NET_WM_NAME in
// valid UTF-8 (a file's name may not be), WM_NAME in Latin-1 (STRING)
// where the text has no other characters, else COMPOUND_TEXT, so that every
// reader of the older property finds the window; WM_CLASS in Latin-1. Made
// ahead, so that making a window allocates nothing.
struct TWindowTexts {
  std::string NetName;
  std::string Name;
  bool Compound = false;
  std::string Class;  // name and class, each ended by a NUL
};
TWindowTexts WindowTexts(std::string_view title, std::string_view className);

// What a top-level window of the program is: where and how large (the
// client area), in which visual, its background pixel, the events it takes.
struct TWindowDesign {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  xcb_visualid_t Visual = 0;
  std::uint8_t Depth = 0;
  xcb_colormap_t Colormap = 0;  // none: the screen's own
  std::uint32_t Background = 0;
  std::uint32_t Events = 0;
  bool FixedSize = false;
};

// Makes the window, with the properties a window manager reads: WM_NAME and
// _NET_WM_NAME, WM_CLASS, WM_CLIENT_MACHINE, _NET_WM_PID, WM_NORMAL_HINTS
// (the position as asked for: the frame's outer corner), WM_HINTS (takes
// the focus), and WM_DELETE_WINDOW among its protocols. Not mapped. Its
// requests go into `requests`. Allocates nothing.
xcb_window_t MakeWindow(const xcb_screen_t* screen, const TAtoms& atoms, const TWindowDesign& design,
                        const TWindowTexts& texts, TRequests& requests);

// A property of the window, through `requests`.
void SetProperty(TRequests& requests, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 std::uint8_t format, std::uint32_t count, const void* data);

// _NET_WM_ICON from a picture.
void SetIcon(xcb_window_t window, const TAtoms& atoms, const TBitmap& icon, TRequests& requests);

// A window's _NET_FRAME_EXTENTS (left, right, top, bottom), if it has them.
bool FrameExtents(xcb_connection_t* connection, xcb_window_t window, const TAtoms& atoms,
                  std::span<std::int32_t, 4> extents);

// Whether the window manager shows the window maximised, minimised or full
// screen (its _NET_WM_STATE).
bool PlacedByDesktop(xcb_connection_t* connection, xcb_window_t window, const TAtoms& atoms);
