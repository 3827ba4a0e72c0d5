#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <span>
#include <string>

#include "toolkit/xpm.h"

// The atoms the shell and its error box use, interned in one round trip.
struct TAtoms {
  Atom WmProtocols, WmDeleteWindow, NetWmName, Utf8String, NetWmPid, NetWmIcon, NetFrameExtents, NetWmState,
      NetWmStateMaximizedVert, NetWmStateMaximizedHorz, NetWmStateHidden, NetWmStateFullscreen, NetWmStateModal,
      NetWmWindowType, NetWmWindowTypeDialog, CompoundText;
};
TAtoms InternAtoms(Display* display);

// A true-colour visual of the screen with 15 bits a pixel or more (its own
// where it has one, else the deepest other), and the bits a pixel its
// images take. Throws std::runtime_error where the screen has none.
struct TVisual {
  XVisualInfo Info{};
  int BitsPerPixel = 0;
};
TVisual ChooseVisual(Display* display, int screen);

// What a top-level window of the program is: where and how large (the
// client area), its title and class, its background pixel.
struct TWindowDesign {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  std::string Title;  // UTF-8
  std::string ClassName;
  unsigned long Background = 0;
  long Events = 0;
  bool FixedSize = false;
};

// Makes the window, with the properties a window manager reads: WM_NAME and
// _NET_WM_NAME, WM_CLASS, WM_CLIENT_MACHINE, _NET_WM_PID, WM_NORMAL_HINTS
// (the position as asked for: the frame's outer corner), WM_HINTS (takes
// the focus), and WM_DELETE_WINDOW among its protocols. Not mapped.
Window MakeWindow(Display* display, int screen, const TAtoms& atoms, const XVisualInfo& visual,
                  const TWindowDesign& design);

// _NET_WM_ICON from a picture.
void SetIcon(Display* display, Window window, const TAtoms& atoms, const TBitmap& icon);

// A window's _NET_FRAME_EXTENTS (left, right, top, bottom), if it has them.
bool FrameExtents(Display* display, Window window, const TAtoms& atoms, std::span<long, 4> extents);

// Whether the window manager shows the window maximised, minimised or full
// screen (its _NET_WM_STATE).
bool PlacedByDesktop(Display* display, Window window, const TAtoms& atoms);
