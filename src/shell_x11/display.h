#pragma once

#include <xcb/xcb.h>

#include <string>

// Opening the display named in DISPLAY: its name read, its socket connected,
// its cookie found in the authority file and the server's set-up read, all
// by the program, so that each failure has its own reason.

// How long opening may take: a display that takes the connection and never
// answers (a stalled ssh -X) is given up then, with its line and exit 1.
inline constexpr unsigned kConnectSeconds = 10;

struct TDisplay {
  xcb_connection_t* Connection = nullptr;
  int Screen = 0;
  std::string Name;  // as DISPLAY gives it
};

// Throws std::runtime_error saying why ("Cannot open the display NAME:
// REASON", REASON "Out of memory" where memory was refused) when there is no
// display to be had. The deadline runs on until OpeningDone.
TDisplay OpenDisplay();

// The first answers have come: the deadline is over.
void OpeningDone();
