#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

// The process around the program's one X connection: its standard streams,
// its signals, the connection's error handlers and the one place it sleeps.

// Before anything else: standard streams that are closed get /dev/null (else
// the X connection takes their number, and a line on standard error goes
// into the X stream); a write to a dead pipe is an error, not a death; and
// SIGTERM, SIGINT and SIGHUP ask the program to end (an ignored SIGINT or
// SIGHUP, as under nohup, stays ignored).
void PrepareProcess();

// Whether one of those signals has come.
bool TerminationAsked();

// Opens the display named in DISPLAY. From before the first attempt, a lost
// connection ends the process at once with exit code 1 and the one line
// "TITLE: Lost the connection to the display NAME"; an X error nobody waits
// for is one line too, and the program goes on. Throws std::runtime_error
// when there is no display to be had.
Display* OpenDisplay(const std::string& title);

// Sleeps until the server has sent something, a termination signal comes, or
// `milliseconds` pass (negative: no limit). Sends what is buffered first.
void WaitForEvents(Display* display, int milliseconds);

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
