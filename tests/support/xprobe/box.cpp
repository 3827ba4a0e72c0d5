// The error box: its parts where a user looks for them.
#include "probe.h"

#include <X11/xpm.h>

#include "ERRORICON.xpm"

namespace probe {

// The text as the error box's font draws it, black on `background`, cut
// to its ink; `line`, if given, gets where the ink stands on its line: the
// rows from the ink's top to the baseline, the font's ascent and descent.
Picture TextPicture(Window like, const std::string& text, std::uint32_t background, TextLine* line) {
  constexpr std::array fonts{"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1",
                             "-*-*-medium-r-normal--13-*-*-*-*-*-iso10646-1", "fixed"};
  XFontStruct* font = nullptr;
  for (const char* pattern : fonts) {
    if ((font = XLoadQueryFont(display, pattern)) != nullptr) break;
  }
  if (font == nullptr) Fail("no font");
  std::vector<XChar2b> glyphs;
  for (const char c : text) glyphs.push_back({0, static_cast<unsigned char>(c)});
  const int width = XTextWidth16(font, glyphs.data(), static_cast<int>(glyphs.size())) + 4;
  const int height = font->ascent + font->descent + 4;
  XWindowAttributes a{};
  XGetWindowAttributes(display, like, &a);
  const Pixmap pixmap = XCreatePixmap(display, like, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      static_cast<unsigned>(a.depth));
  XColor face{};
  face.red = static_cast<unsigned short>((background >> 16 & 0xFF) * 0x101);
  face.green = static_cast<unsigned short>((background >> 8 & 0xFF) * 0x101);
  face.blue = static_cast<unsigned short>((background & 0xFF) * 0x101);
  XAllocColor(display, a.colormap, &face);
  XColor ink{};
  XAllocColor(display, a.colormap, &ink);
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetForeground(display, gc, face.pixel);
  XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSetForeground(display, gc, ink.pixel);
  XSetFont(display, gc, font->fid);
  XDrawString16(display, pixmap, gc, 2, 2 + font->ascent, glyphs.data(), static_cast<int>(glyphs.size()));
  XImage* image = XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  Picture drawn{width, height, {}};
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const std::uint32_t rgb = Channel(pixel, a.visual->red_mask) << 16 | Channel(pixel, a.visual->green_mask) << 8 |
                                Channel(pixel, a.visual->blue_mask);
      drawn.Pixels.push_back(rgb);
      if (pixel != face.pixel) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  XDestroyImage(image);
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  const int ascent = font->ascent, descent = font->descent;
  XFreeFont(display, font);
  if (right < 0) Fail("the font draws no ink for " + text);
  if (line != nullptr) *line = {2 + ascent - top, ascent, descent};
  Picture cut{right - left + 1, bottom - top + 1, {}};
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) cut.Pixels.push_back(drawn.At(x, y));
  }
  return cut;
}

Picture IconOn(const TBitmap& icon, std::uint32_t background) {
  Picture picture{icon.Width, icon.Height, {}};
  for (const std::uint32_t argb : icon.Pixels) picture.Pixels.push_back((argb >> 24) != 0 ? argb & 0xFFFFFF : background);
  return picture;
}

// The button's frame: from beside its label, across the face to the first
// pixel that is not face, on a row above the label and a column left of it.
std::optional<Rect> ButtonAround(const Picture& box, const Rect& label) {
  const std::uint32_t face = 0xE1E1E1;
  const int row = label.Y - 2, column = label.X - 2;
  if (row < 0 || column < 0 || box.At(column, row) != face) return std::nullopt;
  int left = column, right = column, top = row, bottom = row;
  while (left > 0 && box.At(left - 1, row) == face) --left;
  while (right + 1 < box.Width && box.At(right + 1, row) == face) ++right;
  while (top > 0 && box.At(column, top - 1) == face) --top;
  while (bottom + 1 < box.Height && box.At(column, bottom + 1) == face) ++bottom;
  // A grey inner edge, then a black outer one.
  if (left < 2 || top < 2 || right + 2 >= box.Width || bottom + 2 >= box.Height) return std::nullopt;
  const bool framed = box.At(left - 1, row) == 0xA0A0A0 && box.At(left - 2, row) == 0 &&
                      box.At(right + 1, row) == 0xA0A0A0 && box.At(right + 2, row) == 0 &&
                      box.At(column, top - 1) == 0xA0A0A0 && box.At(column, top - 2) == 0 &&
                      box.At(column, bottom + 1) == 0xA0A0A0 && box.At(column, bottom + 2) == 0;
  if (!framed) return std::nullopt;
  return Rect{left - 2, top - 2, right - left + 5, bottom - top + 5};
}

// A design's pixels as libXpm (X's own reader of the format) and the
// server's colour names make them: a reference that does not come from the
// program's own decoder.
TBitmap XpmPicture(const char* const* design) {
  XpmImage image{};
  if (XpmCreateXpmImageFromData(const_cast<char**>(design), &image, nullptr) != XpmSuccess) Fail("libXpm cannot read the design");
  std::vector<std::uint32_t> colours(image.ncolors);
  for (unsigned i = 0; i < image.ncolors; ++i) {
    const char* name = image.colorTable[i].c_color;
    XColor colour{};
    if (name == nullptr || strcasecmp(name, "None") == 0) {
      colours[i] = 0;
    } else if (XParseColor(display, DefaultColormap(display, DefaultScreen(display)), name, &colour) != 0) {
      colours[i] = 0xFF000000U | static_cast<std::uint32_t>(colour.red >> 8) << 16 |
                   static_cast<std::uint32_t>(colour.green >> 8) << 8 | static_cast<std::uint32_t>(colour.blue >> 8);
    } else {
      XpmFreeXpmImage(&image);
      Fail(std::string("the server does not know the colour ") + name);
    }
  }
  TBitmap picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
    picture.Pixels.push_back(colours[image.data[i]]);
  }
  XpmFreeXpmImage(&image);
  return picture;
}

void Box(Window box, const std::string& message) {
  const Picture shown = Shot(ParseTarget(Hex(box).c_str()));
  const auto icon = Locate(shown, IconOn(XpmPicture(ERRORICON_xpm), 0xF0F0F0));
  std::printf("icon %s\n", icon ? (std::to_string(icon->first) + " " + std::to_string(icon->second)).c_str() : "none");
  TextLine line;
  const Picture text = TextPicture(box, message, 0xF0F0F0, &line);
  const auto at = Locate(shown, text);
  std::printf("text %s\n", at ? Text({at->first, at->second, text.Width, text.Height}).c_str() : "none");
  if (at) std::printf("line %d %d %d\n", at->second + line.InkToBaseline, line.Ascent, line.Descent);
  const Picture ok = TextPicture(box, "OK", 0xE1E1E1);
  const auto okAt = Locate(shown, ok);
  std::printf("ok %s\n", okAt ? Text({okAt->first, okAt->second, ok.Width, ok.Height}).c_str() : "none");
  const auto button = okAt ? ButtonAround(shown, {okAt->first, okAt->second, ok.Width, ok.Height}) : std::nullopt;
  std::printf("button %s\n", button ? Text(*button).c_str() : "none");
  if (!icon || !at || !okAt || !button) Fail("the box lacks a part");
}

namespace {

int RunBox(const Args& a) {
  Need(a, 3);
  Box(ParseWindow(a[1].c_str()), a[2]);
  return 0;
}

const TCommand kCommands[] = {
    {"box", RunBox},
};

}  // namespace

std::span<const TCommand> BoxCommands() { return kCommands; }

}  // namespace probe
