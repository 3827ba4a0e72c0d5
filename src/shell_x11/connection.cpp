#include "shell_x11/connection.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>

#include "shell_x11/line.h"
#include "shell_x11/process.h"
#include "toolkit/error_message.h"

namespace {

// Prepared before it may be needed, so that ending only writes.
TLine lostLine;
bool running = false;

constexpr std::array<const char*, 18> kErrorTexts{
    "",
    "BadRequest (invalid request code or no such operation)",
    "BadValue (integer parameter out of range for operation)",
    "BadWindow (invalid Window parameter)",
    "BadPixmap (invalid Pixmap parameter)",
    "BadAtom (invalid Atom parameter)",
    "BadCursor (invalid Cursor parameter)",
    "BadFont (invalid Font parameter)",
    "BadMatch (invalid parameter attributes)",
    "BadDrawable (invalid Pixmap or Window parameter)",
    "BadAccess (attempt to access private resource denied)",
    "BadAlloc (insufficient resources for operation)",
    "BadColor (invalid Colormap parameter)",
    "BadGC (invalid GC parameter)",
    "BadIDChoice (invalid resource ID chosen for this connection)",
    "BadName (named color or font does not exist)",
    "BadLength (poly request too large or internal Xlib length error)",
    "BadImplementation (server does not implement operation)"};
int sharedMemoryErrors = -1;

// Errors of one kind (error and request) come again and again when another
// client has taken something of the program's: each kind is written a few
// times, then no more.
constexpr int kSameErrorLines = 3;
struct TErrorKind {
  int Code = -1, Major = 0, Minor = 0, Seen = 0;
};
std::array<TErrorKind, 16> errorKinds{};

int& SeenBefore(const TXError& error) {
  for (TErrorKind& kind : errorKinds) {
    if (kind.Code == error.Code && kind.Major == error.Major && kind.Minor == error.Minor) return kind.Seen;
  }
  TErrorKind& fresh = *std::min_element(errorKinds.begin(), errorKinds.end(),
                                        [](const TErrorKind& a, const TErrorKind& b) { return a.Seen < b.Seen; });
  fresh = {error.Code, error.Major, error.Minor, 0};
  return fresh.Seen;
}

xcb_gcontext_t lostGc = 0;

}  // namespace

void Connected(xcb_connection_t* /*connection*/, std::string_view displayName) {
  lostLine = TLine().Name(ProgramTitleOfLines()).Text(": Lost the connection to the display ").Name(displayName);
}

void Running() { running = true; }

void ConnectionEnded(xcb_connection_t* connection) {
  const int why = errno;  // the call libxcb gave up on, where one failed
  const int error = xcb_connection_has_error(connection);
  // Closed by libxcb when it could not allocate what the server sent (an
  // extension's data it could not keep closes it at that extension's next
  // request), or when a call of its own found no memory.
  if (error == XCB_CONN_CLOSED_MEM_INSUFFICIENT || error == XCB_CONN_CLOSED_EXT_NOTSUPPORTED ||
      (error == XCB_CONN_ERROR && why == ENOMEM)) {
    if (!running) throw std::bad_alloc();
    Report(kOutOfMemory);
  } else {
    lostLine.Write(LinesFd());
  }
  _exit(1);
}

void CheckConnection(xcb_connection_t* connection) {
  if (xcb_connection_has_error(connection) != 0) ConnectionEnded(connection);
}

void WaitForServer(xcb_connection_t* connection, int milliseconds) {
  // Flushing fails only where the connection has ended.
  if (xcb_flush(connection) <= 0) ConnectionEnded(connection);
  pollfd wake{xcb_get_file_descriptor(connection), POLLIN, 0};
  // A signal that does not end the program only cuts the sleep short.
  poll(&wake, 1, milliseconds);
}

TXError ErrorOf(const xcb_generic_error_t& error) {
  return {error.error_code, error.major_code, error.minor_code, error.resource_id, error.sequence};
}

const char* ErrorText(std::uint8_t code) {
  // cppcheck-suppress CastIntegerToAddressAtReturn ; (an array of texts, misread)
  if (code < kErrorTexts.size() && code > 0) return kErrorTexts[code];
  if (sharedMemoryErrors >= 0 && code == sharedMemoryErrors) return "BadShmSeg (invalid shared segment parameter)";
  return "an extension's error";
}

void* AwaitReply(xcb_connection_t* connection, unsigned sequence, std::optional<TXError>* error) {
  if (xcb_flush(connection) <= 0) ConnectionEnded(connection);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* refused = nullptr;
    const int answered = xcb_poll_for_reply(connection, sequence, &reply, &refused);
    CheckConnection(connection);
    if (answered != 0) {
      if (reply != nullptr) return reply;
      if (refused == nullptr) throw std::bad_alloc();  // libxcb could not keep the reply
      const TXError what = ErrorOf(*refused);
      std::free(refused);
      if (what.Code == XCB_ALLOC) throw std::bad_alloc();
      if (error != nullptr) {
        *error = what;
      } else {
        ErrorArrived(what);
      }
      return nullptr;
    }
    WaitForServer(connection, -1);
  }
}

void Sync(xcb_connection_t* connection) {
  static_cast<void>(Await<xcb_get_input_focus_reply_t>(connection, xcb_get_input_focus(connection)));
}

void TRequests::Add(xcb_void_cookie_t cookie) {
  if (!any_) first_ = cookie.sequence;
  last_ = cookie.sequence;
  any_ = true;
  if (checked_) cookies_.push_back(cookie.sequence);
}

bool TRequests::Covers(std::uint16_t sequence) const {
  // Errors carry the low 16 bits; the requests are few and recent.
  return any_ && static_cast<std::uint16_t>(sequence - first_) <= static_cast<std::uint16_t>(last_ - first_);
}

std::optional<TXError> TRequests::Wait() {
  std::optional<TXError> first;
  bool outOfMemory = false, synced = false;
  for (const unsigned sequence : cookies_) {
    void* reply = nullptr;
    xcb_generic_error_t* refused = nullptr;
    // Known once an answer to a later request has come: where none has
    // yet, one round trip makes it so.
    while (xcb_poll_for_reply(connection_, sequence, &reply, &refused) == 0) {
      CheckConnection(connection_);
      if (!synced) {
        Sync(connection_);
        synced = true;
      } else {
        WaitForServer(connection_, -1);
      }
    }
    CheckConnection(connection_);
    std::free(reply);
    if (refused == nullptr) continue;
    if (refused->error_code == XCB_ALLOC) outOfMemory = true;
    if (!first) first = ErrorOf(*refused);
    std::free(refused);
  }
  cookies_.clear();
  if (outOfMemory) throw std::bad_alloc();
  return first;
}

void ErrorArrived(const TXError& what) {
  if (what.Code == XCB_G_CONTEXT) lostGc = what.Resource;
  const int seen = ++SeenBefore(what);
  if (seen > kSameErrorLines + 1) return;
  TLine()
      .Name(ProgramTitleOfLines())
      .Text(": X error: ")
      .Text(ErrorText(what.Code))
      .Text(" (request ")
      .Number(what.Major)
      .Text(".")
      .Number(what.Minor)
      .Text(seen > kSameErrorLines ? "), again: not written again" : ")")
      .Write(LinesFd());
}

void SetSharedMemoryErrors(std::uint8_t first) { sharedMemoryErrors = first; }

bool GcLost(xcb_gcontext_t gc) {
  if (lostGc == 0 || lostGc != gc) return false;
  lostGc = 0;
  return true;
}
