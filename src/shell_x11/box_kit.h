#pragma once

#include <xcb/xcb.h>

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell_x11/connection.h"
#include "shell_x11/window.h"

// A line of the box's text: its glyphs (the core fonts' two bytes each) and
// its width in pixels.
struct TBoxLine {
  std::vector<xcb_char2b_t> Glyphs;
  int Width = 0;
};

// What the error box needs, made at start-up with the main window, so that
// the box that reports memory running out needs no reply from the server
// and no memory of its own: the keys that answer it and its captions'
// texts; then, once the window is mapped (or by a box that comes before),
// its font opened and measured, the out-of-memory message and OK laid out,
// its colours as pixels of the screen's own visual (asked of the server
// once each where it has no true colour) and the icon's picture in that
// visual's format.
struct TBoxKit {
  xcb_connection_t* Connection = nullptr;
  const xcb_screen_t* Screen = nullptr;
  TAtoms Atoms{};
  std::string ClassName;
  std::array<bool, 256> Answers{};  // the key codes that answer the box
  std::vector<std::pair<std::string, TWindowTexts>> Captions;  // made ahead
  bool Finished = false;  // what follows is there
  xcb_font_t Font = 0;    // none: there is no text to be had
  int Ascent = 0, Descent = 0;
  // Pixels of the face, text, button face, button edge.
  std::uint32_t Face = 0, Ink = 0, ButtonFace = 0, ButtonEdge = 0;
  std::vector<std::uint8_t> Icon;  // ZPixmap rows, as the server stores them
  int IconSize = 0, IconStride = 0;
  TBoxLine Ok;
  std::string Message;  // laid out ahead: Lines
  std::vector<TBoxLine> Lines;
};

// The kit's start: the keyboard's mapping asked for apart, so that the
// request goes with start-up's first round trip, then taken. A refusal
// throws (std::bad_alloc for want of memory, else std::runtime_error).
class TBoxKitRequests {
 public:
  TBoxKitRequests(xcb_connection_t* connection, const xcb_screen_t* screen);
  TBoxKit Take(const TAtoms& atoms, const std::string& className, const std::vector<std::string>& captions);

 private:
  xcb_connection_t* connection_;
  const xcb_screen_t* screen_;
  xcb_get_keyboard_mapping_cookie_t keyboard_{};
};

// The rest of the kit, with `message` laid out (one round trip; once).
// Throws as Take does.
void FinishKit(TBoxKit& kit, std::string_view message);

// The box's layout of a message: lines no wider than the box's text, and
// OK, measured with the kit's font (one round trip).
struct TBoxText {
  std::vector<TBoxLine> Lines;
  TBoxLine Ok;
  int Ascent = 0, Descent = 0;
  std::optional<TXError> Refused;  // a measure the server refused: no layout
};
TBoxText LayOut(xcb_connection_t* connection, xcb_font_t font, std::string_view message);

// The box's measures, in pixels.
inline constexpr int kBoxMargin = 12, kBoxIcon = 32, kBoxTextWidth = 420, kBoxButtonWidth = 80,
                     kBoxButtonHeight = 24;
