#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <string_view>

#include "shell_x11/box_kit.h"

// The main window's place on the screen and size, as its events tell them.
struct TPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// Where an error box opens: its kit, and the window it is modal to (none:
// it stands alone, centred on the screen).
struct TBoxOwner {
  TBoxKit* Kit = nullptr;
  xcb_window_t Parent = 0;
  const TPlace* Place = nullptr;  // the parent's
  // Gets the events of the program's other windows while the box is open.
  std::function<void(const xcb_generic_event_t&)> Others;
};

// The standard error box: the error icon, the message (wrapped), one OK
// button that Enter, Space, Escape and the window's close also press; the
// caption as its title; transient for and modal to the owner's window,
// centred on it; of a fixed size. Blocks until it is dismissed (a
// termination signal ends the program meanwhile). The message also goes to
// standard error, so that it is seen where no box can be shown; with no
// owner (no display) that line is all. The line is written without
// allocating; a box that cannot be made or shown (the server refuses it, or
// there is no memory for it) leaves nothing behind, and the line is the
// whole report. A box destroyed by another client counts as dismissed.
void ShowErrorBox(const TBoxOwner* owner, std::string_view caption, std::string_view message);
