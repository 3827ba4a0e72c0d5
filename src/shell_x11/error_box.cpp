#include "shell_x11/error_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <new>
#include <vector>

#include "shell_x11/connection.h"
#include "shell_x11/line.h"
#include "shell_x11/text.h"
#include "toolkit/xpm.h"

#include "ERRORICON.xpm"

namespace {

// Text drawn with the server's own fonts: a Unicode one (xfonts-base has
// them) shows any script, the built-in "fixed" is the last resort.
constexpr std::array kFonts{"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1",
                            "-*-*-medium-r-normal--13-*-*-*-*-*-iso10646-1", "fixed"};

constexpr int kMargin = 12, kIcon = 32, kTextWidth = 420, kButtonWidth = 80, kButtonHeight = 24;

using Text = std::vector<XChar2b>;

// Glyphs of the core fonts, which have one plane: beyond it, U+FFFD.
Text GlyphsOf(std::u32string_view text) {
  Text glyphs;
  glyphs.reserve(text.size());
  for (char32_t code : text) {
    if (code > 0xFFFF) code = 0xFFFD;
    glyphs.push_back({static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)});
  }
  return glyphs;
}

// The font's glyph metrics stay on the server (a Unicode font's table would
// take most of a megabyte here): widths are asked for.
struct TFont {
  Font Id = None;
  int Ascent = 0;
  int Descent = 0;
};

TFont LoadFont(Display* display) {
  for (const char* pattern : kFonts) {
    int count = 0;
    char** names = XListFonts(display, pattern, 1, &count);
    if (names == nullptr) continue;
    TFont font{XLoadFont(display, names[0])};
    XFreeFontNames(names);
    int direction = 0, ascent = 0, descent = 0;
    XCharStruct overall{};
    const XChar2b probe{0, 'M'};
    XQueryTextExtents16(display, font.Id, &probe, 1, &direction, &ascent, &descent, &overall);
    font.Ascent = ascent;
    font.Descent = descent;
    return font;
  }
  return {};
}

int WidthOf(Display* display, const TFont& font, const Text& text) {
  if (text.empty() || font.Id == None) return 0;
  int direction = 0, ascent = 0, descent = 0;
  XCharStruct overall{};
  XQueryTextExtents16(display, font.Id, text.data(), static_cast<int>(text.size()), &direction, &ascent, &descent,
                      &overall);
  return overall.width;
}

class TBox {
 public:
  TBox(const TBoxOwner& owner, std::string_view caption, std::string_view message);
  TBox(const TBox&) = delete;
  TBox& operator=(const TBox&) = delete;
  ~TBox();

  void Run();

 private:
  void Build(std::string_view caption, std::string_view message);
  void Release();
  unsigned long Colour(std::uint32_t rgb);
  void MakeIcon();
  void Draw();
  bool Dismisses(XEvent& event);
  bool OnButton(int x, int y) const {
    return x >= buttonX_ && x < buttonX_ + kButtonWidth && y >= buttonY_ && y < buttonY_ + kButtonHeight;
  }

  const TBoxOwner& owner_;
  Display* display_;
  TFont font_;
  std::vector<Text> lines_;
  std::map<std::uint32_t, unsigned long> colours_;
  Window window_ = None;
  GC gc_ = nullptr;
  XImage* icon_ = nullptr;
  int width_ = 0, height_ = 0, textY_ = 0, buttonX_ = 0, buttonY_ = 0;
  bool pressed_ = false;
};

TBox::TBox(const TBoxOwner& owner, std::string_view caption, std::string_view message)
    : owner_(owner), display_(owner.Connection) {
  try {
    Build(caption, message);
  } catch (...) {
    Release();  // a constructor that throws gets no destructor
    throw;
  }
}

void TBox::Build(std::string_view caption, std::string_view message) {
  const TBoxOwner& owner = owner_;
  font_ = LoadFont(display_);
  const int lineHeight = font_.Ascent + font_.Descent + 2;
  int textWidth = 0;
  if (font_.Id != None) {
    const auto widthOf = [this](std::u32string_view line) { return WidthOf(display_, font_, GlyphsOf(line)); };
    for (const std::u32string& line : Wrap(DecodeUtf8(message), kTextWidth, widthOf)) lines_.push_back(GlyphsOf(line));
    for (const Text& line : lines_) textWidth = std::max(textWidth, WidthOf(display_, font_, line));
  }
  const int textHeight = static_cast<int>(lines_.size()) * lineHeight;
  width_ = std::max(kMargin * 3 + kIcon + textWidth + kMargin, 240);
  const int top = std::max(kIcon, textHeight);
  height_ = kMargin + top + kMargin + kButtonHeight + kMargin;
  textY_ = kMargin + (top - textHeight) / 2 + font_.Ascent + 1;
  buttonX_ = (width_ - kButtonWidth) / 2;
  buttonY_ = height_ - kMargin - kButtonHeight;

  // Centred on the owner's window, or on the screen.
  int x = (DisplayWidth(display_, owner.Screen) - width_) / 2, y = (DisplayHeight(display_, owner.Screen) - height_) / 2;
  XWindowAttributes parent{};
  Window child = None;
  if (owner.Parent != None && XGetWindowAttributes(display_, owner.Parent, &parent) != 0 &&
      XTranslateCoordinates(display_, owner.Parent, RootWindow(display_, owner.Screen), 0, 0, &x, &y, &child) != 0) {
    x += (parent.width - width_) / 2;
    y += (parent.height - height_) / 2;
  }

  XVisualInfo visual{};
  visual.visual = DefaultVisual(display_, owner.Screen);
  visual.depth = DefaultDepth(display_, owner.Screen);
  TWindowDesign design{x,       y, width_, height_, std::string(caption), owner.ClassName, Colour(0xF0F0F0),
                       ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask, true};
  window_ = MakeWindow(display_, owner.Screen, *owner.Atoms, visual, design);
  if (owner.Parent != None) XSetTransientForHint(display_, window_, owner.Parent);
  const Atom modal = owner.Atoms->NetWmStateModal, dialog = owner.Atoms->NetWmWindowTypeDialog;
  XChangeProperty(display_, window_, owner.Atoms->NetWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&modal), 1);
  XChangeProperty(display_, window_, owner.Atoms->NetWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  if (gc_ == nullptr) throw std::bad_alloc();  // Xlib's memory ran out
  if (font_.Id != None) XSetFont(display_, gc_, font_.Id);
  MakeIcon();
  XMapRaised(display_, window_);
}

TBox::~TBox() { Release(); }

void TBox::Release() {
  if (icon_ != nullptr) XDestroyImage(icon_);
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (window_ != None) XDestroyWindow(display_, window_);
  if (font_.Id != None) XUnloadFont(display_, font_.Id);
  // One at a time: a destructor may not allocate (memory may have run out).
  for (auto& [rgb, pixel] : colours_) XFreeColors(display_, DefaultColormap(display_, owner_.Screen), &pixel, 1, 0);
  XFlush(display_);
}

// A pixel of the screen's own visual, of any kind (colour maps on 8 bits).
unsigned long TBox::Colour(std::uint32_t rgb) {
  const auto known = colours_.find(rgb);
  if (known != colours_.end()) return known->second;
  XColor colour{};
  colour.red = static_cast<unsigned short>((rgb >> 16 & 0xFF) * 0x101);
  colour.green = static_cast<unsigned short>((rgb >> 8 & 0xFF) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  if (XAllocColor(display_, DefaultColormap(display_, owner_.Screen), &colour) == 0) {
    return (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF) > 384 ? WhitePixel(display_, owner_.Screen)
                                                                     : BlackPixel(display_, owner_.Screen);
  }
  colours_.emplace(rgb, colour.pixel);
  return colour.pixel;
}

void TBox::MakeIcon() {
  const TBitmap picture = DecodeXpm(ERRORICON_xpm);
  const int depth = DefaultDepth(display_, owner_.Screen);
  icon_ = XCreateImage(display_, DefaultVisual(display_, owner_.Screen), static_cast<unsigned>(depth), ZPixmap, 0,
                       nullptr, static_cast<unsigned>(picture.Width), static_cast<unsigned>(picture.Height), 32, 0);
  if (icon_ == nullptr) return;
  icon_->data = static_cast<char*>(
      std::calloc(static_cast<std::size_t>(icon_->bytes_per_line), static_cast<std::size_t>(picture.Height)));
  if (icon_->data == nullptr) {
    XDestroyImage(icon_);
    icon_ = nullptr;
    return;
  }
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      const std::uint32_t argb = picture.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) + static_cast<std::size_t>(x)];
      XPutPixel(icon_, x, y, Colour((argb >> 24) != 0 ? argb & 0xFFFFFF : 0xF0F0F0));
    }
  }
}

void TBox::Draw() {
  if (icon_ != nullptr) {
    XPutImage(display_, window_, gc_, icon_, 0, 0, kMargin * 2, kMargin, static_cast<unsigned>(icon_->width),
              static_cast<unsigned>(icon_->height));
  }
  XSetForeground(display_, gc_, Colour(0x000000));
  const int lineHeight = font_.Ascent + font_.Descent + 2;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].empty()) continue;
    XDrawString16(display_, window_, gc_, kMargin * 3 + kIcon, textY_ + static_cast<int>(i) * lineHeight,
                  lines_[i].data(), static_cast<int>(lines_[i].size()));
  }
  // The one button, the default one: a dark frame around a raised face.
  XSetForeground(display_, gc_, Colour(0xE1E1E1));
  XFillRectangle(display_, window_, gc_, buttonX_, buttonY_, kButtonWidth, kButtonHeight);
  XSetForeground(display_, gc_, Colour(0x000000));
  XDrawRectangle(display_, window_, gc_, buttonX_, buttonY_, kButtonWidth - 1, kButtonHeight - 1);
  XSetForeground(display_, gc_, Colour(0xA0A0A0));
  XDrawRectangle(display_, window_, gc_, buttonX_ + 1, buttonY_ + 1, kButtonWidth - 3, kButtonHeight - 3);
  if (font_.Id != None) {
    const Text ok = GlyphsOf(U"OK");
    XSetForeground(display_, gc_, Colour(0x000000));
    XDrawString16(display_, window_, gc_, buttonX_ + (kButtonWidth - WidthOf(display_, font_, ok)) / 2,
                  buttonY_ + (kButtonHeight + font_.Ascent - font_.Descent) / 2, ok.data(),
                  static_cast<int>(ok.size()));
  }
}

bool TBox::Dismisses(XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) Draw();
      return false;
    case KeyPress: {
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      return key == XK_Return || key == XK_KP_Enter || key == XK_space || key == XK_Escape;
    }
    case ButtonPress:
      pressed_ = event.xbutton.button == Button1 && OnButton(event.xbutton.x, event.xbutton.y);
      return false;
    case ButtonRelease:
      return pressed_ && event.xbutton.button == Button1 && OnButton(event.xbutton.x, event.xbutton.y);
    case ClientMessage:
      return event.xclient.message_type == owner_.Atoms->WmProtocols && event.xclient.format == 32 &&
             static_cast<Atom>(event.xclient.data.l[0]) == owner_.Atoms->WmDeleteWindow;
    default:
      return false;
  }
}

void TBox::Run() {
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.xany.window != window_) {
        if (owner_.Others) owner_.Others(event);
      } else if (event.type == DestroyNotify && event.xdestroywindow.send_event == 0) {
        // Destroyed by another client: as good as answered.
        window_ = None;
        return;
      } else if (Dismisses(event)) {
        return;
      }
    }
    WaitForEvents(display_, -1);
  }
}

}  // namespace

void ShowErrorBox(const TBoxOwner* owner, std::string_view caption, std::string_view message) {
  std::fflush(stderr);
  TLine().Name(caption).Text(": ").Text(message).Write(STDERR_FILENO);
  if (owner == nullptr || owner->Connection == nullptr) return;
  try {
    TBox box(*owner, caption, message);
    box.Run();
  } catch (...) {
    // Out of memory for the box: the line above is the report.
  }
}
