#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/canvas.h"
#include "toolkit/color.h"
#include "toolkit/object.h"

class TTimer;

inline constexpr TColor clWindowText = TColor{0xFF000008u};
inline constexpr std::uint8_t DefaultCharset = 1;  // the system's DEFAULT_CHARSET

enum class TFontStyles : std::uint8_t {};  // bold, italic, ...: none is used

struct TFont {
  std::string Name;
  int Height = 0;  // negative: character height in pixels
  std::uint8_t Charset = DefaultCharset;
  TColor Color = clWindowText;
  TFontStyles Style{};
};

// A form: the designed description of a top-level window, and, once the
// application has made the window, the canvas that draws on it. Everything
// else about the window is the one kind this toolkit makes: a sizeable frame
// with system menu, minimise and maximise buttons, placed where designed and
// hidden until the application runs.
class TForm : public TObject {
 public:
  TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  virtual ~TForm() = default;

  int Left = 0;  // outer frame, screen pixels
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Caption;
  TColor Color = clBtnFace;
  TFont Font;
  int PixelsPerInch = 96;
  int TextHeight = 0;
  bool OldCreateOrder = false;

  // The window's drawing surface, set by the application when it makes the
  // window; it stays the same object for the window's life.
  TCanvas* Canvas = nullptr;

  // The timers this form owns, in the order they were made.
  std::vector<TTimer*> Timers;
};
