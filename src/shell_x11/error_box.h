#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <string_view>

#include "shell_x11/window.h"

// Where an error box opens: the program's connection, and the window it is
// modal to (None: it stands alone, centred on the screen).
struct TBoxOwner {
  Display* Connection = nullptr;
  int Screen = 0;
  const TAtoms* Atoms = nullptr;
  Window Parent = None;
  std::string ClassName;
  // Gets the events of the program's other windows while the box is open.
  std::function<void(XEvent&)> Others;
};

// The standard error box: the error icon, the message (wrapped), one OK
// button that Enter, Space, Escape and the window's close also press; the
// caption as its title; transient for and modal to the owner's window,
// centred on it. Blocks until it is dismissed (a termination signal ends
// the program meanwhile). The message also goes to standard error, so that
// it is seen where no box can be shown; with no owner (no display) that
// line is all. The line is written without allocating, and where memory
// for the box runs out the line is the whole report. A box destroyed by
// another client counts as dismissed.
void ShowErrorBox(const TBoxOwner* owner, std::string_view caption, std::string_view message);
