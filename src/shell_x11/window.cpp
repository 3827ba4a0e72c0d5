/*
 * Prepares and makes a top-level X window, and reads back what the window manager says of it.
 * Atoms, a visual and the encoded texts are obtained first; MakeWindow then queues the creation
 * and the properties in the caller's TRequests without waiting for an answer. Property writes go
 * through SetProperty, which follows that object's checked or unchecked mode. The two queries at
 * the end do wait for the server, and both read through LongsOf, which turns a missing or oddly
 * typed property into an empty list.
 */
#include "shell_x11/window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shell_x11/text.h"

namespace {

// The order is a contract: a name's index here is also its index in cookies_ and in Take's array,
// and must match the order of the members of TAtoms. A new name needs its member at the same place
// and a larger cookies_.
constexpr std::array kAtomNames{"WM_PROTOCOLS",
                                "WM_DELETE_WINDOW",
                                "_NET_WM_NAME",
                                "UTF8_STRING",
                                "_NET_WM_PID",
                                "_NET_WM_ICON",
                                "_NET_FRAME_EXTENTS",
                                "_NET_WM_STATE",
                                "_NET_WM_STATE_MAXIMIZED_VERT",
                                "_NET_WM_STATE_MAXIMIZED_HORZ",
                                "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_STATE_FULLSCREEN",
                                "_NET_WM_STATE_MODAL",
                                "_NET_WM_WINDOW_TYPE",
                                "_NET_WM_WINDOW_TYPE_DIALOG",
                                "COMPOUND_TEXT"};

// ICCCM's property layouts, in 32-bit items.
constexpr std::uint32_t kUSPosition = 1, kUSSize = 2, kPMinSize = 16, kPMaxSize = 32, kPWinGravity = 512;
constexpr std::uint32_t kNorthWestGravity = 1;
constexpr std::uint32_t kInputHint = 1, kStateHint = 2, kNormalState = 1;

// Format 8 makes the count a number of bytes. No closing NUL is added; WM_CLASS brings its own
// inside the text.
void PutText(TRequests& requests, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             std::string_view text) {
  SetProperty(requests, window, property, type, 8, static_cast<std::uint32_t>(text.size()), text.data());
}

// A property of 32-bit items of `type`; empty when it is missing or of
// another kind.
std::vector<std::uint32_t> LongsOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type) {
  std::optional<TXError> error;
  // Offset and length count 32-bit units, so at most the first 64 items are read. A missing
  // property comes back with type None and format 0, which the test below turns into an empty
  // list.
  const auto reply = Await<xcb_get_property_reply_t>(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 64), &error);
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 16 bytes make 4 items.
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

}  // namespace

// Sends all the requests without reading a reply, so the names cost one round trip together rather
// than one each. The 0 lets the server create an atom it does not know yet.
TAtomRequests::TAtomRequests(xcb_connection_t* connection) : connection_(connection) {
  for (std::size_t i = 0; i < kAtomNames.size(); ++i) {
    cookies_[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  }
}

// Reads the replies in the order they were asked for. Call it once: xcb hands out the reply to a
// cookie a single time.
TAtoms TAtomRequests::Take() {
  std::array<xcb_atom_t, kAtomNames.size()> atoms{};
  std::optional<TXError> error;
  for (std::size_t i = 0; i < kAtomNames.size(); ++i) {
    const auto reply = Await<xcb_intern_atom_reply_t>(connection_, cookies_[i], &error);
    if (!reply || reply->atom == XCB_ATOM_NONE) {
      throw std::runtime_error(std::string("Cannot name the window's properties (") + kAtomNames[i] +
                               "): " + (error ? ErrorText(error->Code) : "no atom"));
    }
    atoms[i] = reply->atom;
  }
  return {atoms[0], atoms[1], atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6], atoms[7],
          atoms[8], atoms[9], atoms[10], atoms[11], atoms[12], atoms[13], atoms[14], atoms[15]};
}

// Screens vary in length in the setup data, so they are reached by stepping, not by indexing.
// Number 0 is the first.
const xcb_screen_t* ScreenOf(const xcb_setup_t* setup, int number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  return screens.data;
}

TVisual ChooseVisual(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  // Pixel size and row padding belong to the depth, not to the visual. A depth without a format
  // gives 0 bits, which the check in the loop below rejects.
  const auto bitsOf = [&](int depth, int& pad) {
    const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
      if (formats[i].depth == depth) {
        pad = formats[i].scanline_pad;
        return static_cast<int>(formats[i].bits_per_pixel);
      }
    }
    return 0;
  };
  constexpr std::array<int, 5> preferred{24, 32, 30, 16, 15};
  // Lower is better: the screen's own visual is 0, then depth 24 is 1, 32 is 2, 30 is 3, 16 is 4,
  // 15 is 5, and an unlisted depth 6.
  const auto rank = [&](const TVisual& visual) {
    if (visual.Own) return 0;
    return 1 + static_cast<int>(std::find(preferred.begin(), preferred.end(), visual.Depth) - preferred.begin());
  };
  TVisual chosen;
  for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
       xcb_depth_next(&depths)) {
    int pad = 32;
    const int bits = bitsOf(depths.data->depth, pad);
    if (depths.data->depth < 15 || (bits != 16 && bits != 24 && bits != 32)) continue;
    for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
         xcb_visualtype_next(&visuals)) {
      const xcb_visualtype_t& visual = *visuals.data;
      if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
      const TVisual candidate{visual.visual_id, depths.data->depth, visual.red_mask, visual.green_mask,
                              visual.blue_mask, bits, pad, visual.visual_id == screen->root_visual};
      // BitsPerPixel 0 means nothing is chosen yet, as a candidate has 16, 24 or 32. The strict
      // comparison keeps the first of equals.
      if (chosen.BitsPerPixel == 0 || rank(candidate) < rank(chosen)) chosen = candidate;
    }
  }
  if (chosen.BitsPerPixel == 0) {
    throw std::runtime_error("The display cannot show the window: it has " + std::to_string(screen->root_depth) +
                             " bits a pixel, 15 or more are needed");
  }
  return chosen;
}

TWindowTexts WindowTexts(std::string_view title, std::string_view className) {
  TWindowTexts texts;
  texts.NetName = ValidUtf8(title);
  // Built from the repaired title, so both names show the same text. A bad byte has become U+FFFD
  // by now, which Latin-1 lacks, and so makes the name COMPOUND_TEXT.
  TTitleText name = TitleText(DecodeUtf8(texts.NetName));
  texts.Name = std::move(name.Bytes);
  texts.Compound = name.Compound;
  const std::string latin1 = Latin1(DecodeUtf8(className));
  texts.Class = latin1 + '\0' + latin1 + '\0';
  return texts;
}

// Replaces the old value. `count` is in items of `format` bits, and 32-bit items are packed four
// bytes each, as xcb wants them, not as the longs of Xlib.
void SetProperty(TRequests& requests, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 std::uint8_t format, std::uint32_t count, const void* data) {
  xcb_connection_t* connection = requests.Connection();
  requests.Add(requests.Checked() ? xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, property,
                                                                type, format, count, data)
                                  : xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type,
                                                        format, count, data));
}

xcb_window_t MakeWindow(const xcb_screen_t* screen, const TAtoms& atoms, const TWindowDesign& design,
                        const TWindowTexts& texts, TRequests& requests) {
  xcb_connection_t* connection = requests.Connection();
  // The id is made on the client's side, so the requests below can name the window before the
  // server has answered its creation.
  const xcb_window_t window = xcb_generate_id(connection);
  // In the order of the value mask's bits.
  const std::array<std::uint32_t, 4> values{design.Background, 0, design.Events, design.Colormap};
  // The server reads one value for each bit set, so without the colormap bit the fourth value is
  // not read. The border pixel is given although the border is 0 wide: its default copies the
  // parent's, which fails with BadMatch where the depths differ.
  const std::uint32_t mask =
      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | (design.Colormap != 0 ? std::uint32_t{XCB_CW_COLORMAP} : 0);
  // The protocol has 16 bits for each: positions must lie within -32768 to 32767, sizes within 1
  // to 65535.
  const auto x = static_cast<std::int16_t>(design.Left), y = static_cast<std::int16_t>(design.Top);
  const auto width = static_cast<std::uint16_t>(design.Width), height = static_cast<std::uint16_t>(design.Height);
  requests.Add(requests.Checked()
                   ? xcb_create_window_checked(connection, design.Depth, window, screen->root, x, y, width, height, 0,
                                               XCB_WINDOW_CLASS_INPUT_OUTPUT, design.Visual, mask, values.data())
                   : xcb_create_window(connection, design.Depth, window, screen->root, x, y, width, height, 0,
                                       XCB_WINDOW_CLASS_INPUT_OUTPUT, design.Visual, mask, values.data()));

  PutText(requests, window, atoms.NetWmName, atoms.Utf8String, texts.NetName);
  // The type must agree with the bytes, as a reader of a STRING would not interpret the segment
  // escapes.
  PutText(requests, window, XCB_ATOM_WM_NAME, texts.Compound ? atoms.CompoundText : xcb_atom_t{XCB_ATOM_STRING}, texts.Name);
  PutText(requests, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, texts.Class);
  // Zero-filled and offered one byte short, so the name ends in a NUL even when it is cut off. If
  // the call fails, the property is left out.
  std::array<char, 256> host{};
  if (gethostname(host.data(), host.size() - 1) == 0) {
    PutText(requests, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host.data());
  }

  // WM_NORMAL_HINTS: flags, the old x, y, width, height, the least and
  // most size, resize steps, aspects, base size, gravity.
  std::array<std::uint32_t, 18> size{};
  size[0] = kUSPosition | kUSSize | kPWinGravity | (design.FixedSize ? kPMinSize | kPMaxSize : 0);
  size[1] = static_cast<std::uint32_t>(design.Left), size[2] = static_cast<std::uint32_t>(design.Top);
  size[3] = static_cast<std::uint32_t>(design.Width), size[4] = static_cast<std::uint32_t>(design.Height);
  // Equal least and most sizes stop resizing: for 300 x 200, items 5 and 7 are 300, items 6 and 8
  // are 200. They count only with the two flags set above.
  if (design.FixedSize) {
    size[5] = size[7] = static_cast<std::uint32_t>(design.Width);
    size[6] = size[8] = static_cast<std::uint32_t>(design.Height);
  }
  size[17] = kNorthWestGravity;
  SetProperty(requests, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, size.size(), size.data());
  // WM_HINTS: it takes the focus, and starts in the normal state.
  const std::array<std::uint32_t, 9> hints{kInputHint | kStateHint, 1, kNormalState, 0, 0, 0, 0, 0, 0};
  SetProperty(requests, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints.size(), hints.data());

  // The number has meaning only on the machine that WM_CLIENT_MACHINE names.
  const auto pid = static_cast<std::uint32_t>(getpid());
  SetProperty(requests, window, atoms.NetWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
  // With this protocol announced, closing the window sends the program a message instead of
  // cutting its connection.
  SetProperty(requests, window, atoms.WmProtocols, XCB_ATOM_ATOM, 32, 1, &atoms.WmDeleteWindow);
  return window;
}

// The layout is width, height, then the pixels row by row, so a 32 x 32 picture makes 1026 items.
// The pixels are passed on unchanged, and there must be Width times Height of them.
void SetIcon(xcb_window_t window, const TAtoms& atoms, const TBitmap& icon, TRequests& requests) {
  std::vector<std::uint32_t> data;
  data.reserve(icon.Pixels.size() + 2);
  data.push_back(static_cast<std::uint32_t>(icon.Width));
  data.push_back(static_cast<std::uint32_t>(icon.Height));
  data.insert(data.end(), icon.Pixels.begin(), icon.Pixels.end());
  SetProperty(requests, window, atoms.NetWmIcon, XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(data.size()),
              data.data());
}

bool FrameExtents(xcb_connection_t* connection, xcb_window_t window, const TAtoms& atoms,
                  std::span<std::int32_t, 4> extents) {
  const std::vector<std::uint32_t> values = LongsOf(connection, window, atoms.NetFrameExtents, XCB_ATOM_CARDINAL);
  // Anything but exactly four items counts as no extents, and the caller's array is then left
  // untouched.
  if (values.size() != 4) return false;
  std::transform(values.begin(), values.end(), extents.begin(),
                 [](std::uint32_t value) { return static_cast<std::int32_t>(value); });
  return true;
}

bool PlacedByDesktop(xcb_connection_t* connection, xcb_window_t window, const TAtoms& atoms) {
  const std::vector<std::uint32_t> states = LongsOf(connection, window, atoms.NetWmState, XCB_ATOM_ATOM);
  // One matching state is enough, so a window maximised in one direction counts too. Without the
  // property the list is empty and the answer is false.
  return std::any_of(states.begin(), states.end(), [&](xcb_atom_t state) {
    return state == atoms.NetWmStateMaximizedVert || state == atoms.NetWmStateMaximizedHorz ||
           state == atoms.NetWmStateHidden || state == atoms.NetWmStateFullscreen;
  });
}
