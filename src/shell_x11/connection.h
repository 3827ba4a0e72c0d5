#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The program's one X connection, once open: it waits in its own poll(),
// never inside libxcb (whose blocking calls do not see a connection it
// closed for want of memory), asks for replies and events with the polling
// calls, and looks at the connection's error every time round. X errors
// nobody waits for are lines; the end of the connection ends the program.

// From now on, the end of the connection ends the program at once with
// exit code 1 and one line: "TITLE: Lost the connection to the display
// NAME", or, where libxcb closed it for want of memory, "TITLE: Out of
// memory". Before Running, a connection closed for want of memory throws
// std::bad_alloc, so that start-up reports it.
void Connected(xcb_connection_t* connection, std::string_view displayName);
void Running();

// Ends the program, or throws, as Connected says, where the connection has
// ended; returns where it lives.
void CheckConnection(xcb_connection_t* connection);
[[noreturn]] void ConnectionEnded(xcb_connection_t* connection);

// Sends what is buffered, then sleeps until the server has sent something
// or `milliseconds` pass (negative: no limit). Whatever libxcb already
// holds (events read with a reply) is the caller's to take first.
void WaitForServer(xcb_connection_t* connection, int milliseconds);

// What libxcb allocates, freed as it wants.
struct TFreed {
  void operator()(void* block) const { std::free(block); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreed>;

// An X error as the server gave it.
struct TXError {
  std::uint8_t Code = 0;
  std::uint8_t Major = 0;
  std::uint16_t Minor = 0;
  std::uint32_t Resource = 0;
  std::uint16_t Sequence = 0;
};
TXError ErrorOf(const xcb_generic_error_t& error);
// "BadWindow (invalid Window parameter)", as Xlib names the core errors.
const char* ErrorText(std::uint8_t code);

// The reply to a request, waited for. A refusal for want of the server's
// memory (BadAlloc) throws std::bad_alloc, as does a reply lost for want of
// libxcb's (none, and no error, on a live connection). Any other error is
// given to `error` where the caller asks for it; else it is written as a
// line. Null when there was an error.
void* AwaitReply(xcb_connection_t* connection, unsigned sequence, std::optional<TXError>* error = nullptr);
template <class Reply, class Cookie>
TOwned<Reply> Await(xcb_connection_t* connection, Cookie cookie, std::optional<TXError>* error = nullptr) {
  return TOwned<Reply>(static_cast<Reply*>(AwaitReply(connection, cookie.sequence, error)));
}

// One round trip: the server has handled everything sent before.
void Sync(xcb_connection_t* connection);

// The requests something is made with (a window and its properties): sent
// checked and waited for, where an error is the maker's to report
// (start-up), or sent unchecked with their sequence numbers kept, so that an
// error that comes as an event is known as theirs (the error box waits for
// no reply).
class TRequests {
 public:
  TRequests(xcb_connection_t* connection, bool checked) : connection_(connection), checked_(checked) {}
  xcb_connection_t* Connection() const { return connection_; }
  bool Checked() const { return checked_; }
  void Add(xcb_void_cookie_t cookie);
  // Whether an error of this sequence number is one of theirs.
  bool Covers(std::uint16_t sequence) const;
  // Checked: the first error, once the server has handled them all (BadAlloc
  // throws std::bad_alloc); a round trip only where no answer to a later
  // request has come yet.
  std::optional<TXError> Wait();

 private:
  xcb_connection_t* connection_;
  bool checked_;
  std::vector<unsigned> cookies_;
  unsigned first_ = 0, last_ = 0;
  bool any_ = false;
};

// An X error nobody waited for: one line (each kind a few times, then no
// more), and the program goes on.
void ErrorArrived(const TXError& what);

// The error number where MIT-SHM's own errors begin, for their names.
void SetSharedMemoryErrors(std::uint8_t first);

// Whether the server has said the GC is gone (another client freed it):
// told once.
bool GcLost(xcb_gcontext_t gc);
