#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

// The process around the program's one X connection: its standard streams,
// its signals, the connection's error handlers and the one place it sleeps.

// Before anything else: standard streams that are closed get /dev/null (else
// the X connection takes their number, and a line on standard error goes
// into the X stream); a write to a dead pipe or past the file size limit
// is an error, not a death; and SIGTERM, SIGINT and SIGHUP end the program
// at once with 0, wherever it is (an ignored SIGINT or SIGHUP, as under
// nohup, stays ignored).
void PrepareProcess();

// How long connecting may take: a display that takes the connection and
// never answers (a stalled ssh -X) is given up then.
inline constexpr unsigned kConnectSeconds = 10;

// Opens the display named in DISPLAY. From before the first attempt, a lost
// connection ends the process at once with exit code 1 and the one line
// "TITLE: Lost the connection to the display NAME"; an X error nobody waits
// for is one line too (each kind a few times, then no more), and the
// program goes on. Throws std::runtime_error, saying why, when there is no
// display to be had; past the deadline the line is written and the process
// ends with 1. Every line has its control characters escaped.
Display* OpenDisplay(const std::string& title);

// Sleeps until the server has sent something or `milliseconds` pass
// (negative: no limit). Sends what is buffered first.
void WaitForEvents(Display* display, int milliseconds);

// Whether the server has said the GC is gone (another client freed it):
// told once.
bool GcLost(GC gc);

// Milliseconds of the monotonic clock.
std::uint64_t NowMs();

// Catches the X errors of the requests made while it lives, instead of the
// line on standard error. Sync() waits for the server to have handled them
// and gives the first one's text, empty if there was none.
class TErrorTrap {
 public:
  explicit TErrorTrap(Display* display);
  TErrorTrap(const TErrorTrap&) = delete;
  TErrorTrap& operator=(const TErrorTrap&) = delete;
  ~TErrorTrap();

  std::string Sync();

 private:
  Display* display_;
};
