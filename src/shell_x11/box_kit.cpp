#include "shell_x11/box_kit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>

#include "shell_x11/connection.h"
#include "shell_x11/pixel_format.h"
#include "shell_x11/text.h"
#include "toolkit/xpm.h"

#include "ERRORICON.xpm"

namespace {

// Text drawn with the server's own fonts: a Unicode one (xfonts-base has
// them) shows any script, the built-in "fixed" is the last resort.
constexpr std::array kFonts{"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso10646-1",
                            "-*-*-medium-r-normal--13-*-*-*-*-*-iso10646-1", "fixed"};

constexpr std::uint32_t kFaceRgb = 0xF0F0F0, kInkRgb = 0x000000, kButtonFaceRgb = 0xE1E1E1, kButtonEdgeRgb = 0xA0A0A0;
// The keys that answer the box, as the keyboard's first column names them:
// Return, the keypad's Enter, Space, Escape.
constexpr std::array<xcb_keysym_t, 4> kAnswerKeys{0xFF0D, 0xFF8D, 0x0020, 0xFF1B};

// Glyphs of the core fonts, which have one plane: beyond it, U+FFFD.
std::vector<xcb_char2b_t> GlyphsOf(std::u32string_view text) {
  std::vector<xcb_char2b_t> glyphs;
  glyphs.reserve(text.size());
  for (char32_t code : text) {
    if (code > 0xFFFF) code = 0xFFFD;
    glyphs.push_back({static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)});
  }
  return glyphs;
}

}  // namespace

// Each glyph's width asked once, all in one round trip (a core font's text
// is as wide as its glyphs together), then the message wrapped within the
// box's width.
TBoxText LayOut(xcb_connection_t* connection, xcb_font_t font, std::string_view message) {
  TBoxText measured;
  const std::u32string text = DecodeUtf8(message);
  std::map<char32_t, int> widths;
  for (char32_t code : text + U"OK") widths.emplace(code > 0xFFFF ? 0xFFFD : code, 0);
  std::vector<xcb_query_text_extents_cookie_t> cookies;
  for (const auto& [code, width] : widths) {
    const xcb_char2b_t glyph = GlyphsOf(std::u32string_view(&code, 1)).front();
    cookies.push_back(xcb_query_text_extents(connection, font, 1, &glyph));
  }
  auto cookie = cookies.begin();
  for (auto& [code, width] : widths) {
    const auto reply = Await<xcb_query_text_extents_reply_t>(connection, *cookie++, &measured.Refused);
    if (!reply) continue;
    width = reply->overall_width;
    measured.Ascent = reply->font_ascent;
    measured.Descent = reply->font_descent;
  }
  const auto widthOf = [&](std::u32string_view line) {
    int width = 0;
    for (char32_t code : line) width += widths[code > 0xFFFF ? 0xFFFD : code];
    return width;
  };
  for (const std::u32string& line : Wrap(text, kBoxTextWidth, widthOf)) {
    measured.Lines.push_back({GlyphsOf(line), widthOf(line)});
  }
  measured.Ok = {GlyphsOf(U"OK"), widthOf(U"OK")};
  return measured;
}

namespace {

// A pixel value as the server stores it in a ZPixmap row.
void StorePixel(std::uint8_t* at, int bitsPerPixel, std::uint32_t value, bool mostFirst) {
  const int bytes = bitsPerPixel / 8;
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (mostFirst ? bytes - 1 - i : i);
    at[i] = static_cast<std::uint8_t>(value >> shift);
  }
}

const xcb_visualtype_t* VisualOf(const xcb_screen_t* screen, xcb_visualid_t id) {
  for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
       xcb_depth_next(&depths)) {
    for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
         xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == id) return visuals.data;
    }
  }
  return nullptr;
}

}  // namespace

TBoxKitRequests::TBoxKitRequests(xcb_connection_t* connection, const xcb_screen_t* screen)
    : connection_(connection), screen_(screen) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  keyboard_ = xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                       static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
}

TBoxKit TBoxKitRequests::Take(const TAtoms& atoms, const std::string& className,
                              const std::vector<std::string>& captions) {
  TBoxKit kit;
  kit.Connection = connection_;
  kit.Screen = screen_;
  kit.Atoms = atoms;
  kit.ClassName = className;

  // The keys, from the keyboard's mapping: read once. A box no key could
  // answer is not to be had.
  std::optional<TXError> refused;
  const auto mapping = Await<xcb_get_keyboard_mapping_reply_t>(connection_, keyboard_, &refused);
  if (!mapping) {
    throw std::runtime_error(std::string("Cannot read the keyboard's mapping: ") + ErrorText(refused->Code));
  }
  {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const auto count = static_cast<std::size_t>(std::max(xcb_get_keyboard_mapping_keysyms_length(mapping.get()), 0));
    const auto per = static_cast<std::size_t>(std::max<int>(mapping->keysyms_per_keycode, 1));
    const std::size_t first = xcb_get_setup(connection_)->min_keycode;
    for (std::size_t i = 0; i * per < count; ++i) {
      const xcb_keysym_t sym = syms[i * per];
      if (std::find(kAnswerKeys.begin(), kAnswerKeys.end(), sym) != kAnswerKeys.end() && first + i < kit.Answers.size()) {
        kit.Answers[first + i] = true;
      }
    }
  }

  for (const std::string& caption : captions) kit.Captions.emplace_back(caption, WindowTexts(caption, className));
  return kit;
}

void FinishKit(TBoxKit& kit, std::string_view message) {
  if (kit.Finished) return;
  xcb_connection_t* const connection = kit.Connection;
  const xcb_screen_t* const screen = kit.Screen;
  // Colours of the screen's own visual: true colour computed, any other
  // kind (colour maps on 8 bits) asked for, each once.
  const xcb_visualtype_t* visual = VisualOf(screen, screen->root_visual);
  const xcb_setup_t* setup = xcb_get_setup(connection);
  int bitsPerPixel = 32, pad = 32;
  for (int i = 0; i < xcb_setup_pixmap_formats_length(setup); ++i) {
    const xcb_format_t& format = xcb_setup_pixmap_formats(setup)[i];
    if (format.depth == screen->root_depth) bitsPerPixel = format.bits_per_pixel, pad = format.scanline_pad;
  }
  const TBitmap icon = DecodeXpm(ERRORICON_xpm);
  std::vector<std::uint32_t> rgbs{kFaceRgb, kInkRgb, kButtonFaceRgb, kButtonEdgeRgb};
  for (const std::uint32_t argb : icon.Pixels) {
    const std::uint32_t rgb = (argb >> 24) != 0 ? argb & 0xFFFFFF : kFaceRgb;
    if (std::find(rgbs.begin(), rgbs.end(), rgb) == rgbs.end()) rgbs.push_back(rgb);
  }
  std::map<std::uint32_t, std::uint32_t> pixels;
  if (visual != nullptr && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
    const TPixelFormat format =
        DescribePixels(visual->red_mask, visual->green_mask, visual->blue_mask, screen->root_depth, bitsPerPixel);
    for (const std::uint32_t rgb : rgbs) pixels[rgb] = MapPixel(format, rgb);
  } else {
    std::vector<xcb_alloc_color_cookie_t> asked;
    asked.reserve(rgbs.size());
    for (const std::uint32_t rgb : rgbs) {
      asked.push_back(xcb_alloc_color(connection, screen->default_colormap,
                                      static_cast<std::uint16_t>((rgb >> 16 & 0xFF) * 0x101),
                                      static_cast<std::uint16_t>((rgb >> 8 & 0xFF) * 0x101),
                                      static_cast<std::uint16_t>((rgb & 0xFF) * 0x101)));
    }
    for (std::size_t i = 0; i < rgbs.size(); ++i) {
      const std::uint32_t rgb = rgbs[i];
      // A full colour map: the nearer of white and black.
      std::uint32_t pixel = (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF) > 384 ? screen->white_pixel
                                                                                     : screen->black_pixel;
      std::optional<TXError> error;
      try {
        if (const auto colour = Await<xcb_alloc_color_reply_t>(connection, asked[i], &error)) pixel = colour->pixel;
      } catch (const std::bad_alloc&) {
        CheckConnection(connection);
      }
      pixels[rgb] = pixel;
    }
  }
  kit.Face = pixels[kFaceRgb], kit.Ink = pixels[kInkRgb];
  kit.ButtonFace = pixels[kButtonFaceRgb], kit.ButtonEdge = pixels[kButtonEdgeRgb];

  // The icon's picture, as the server stores its rows.
  kit.IconSize = icon.Width;
  kit.IconStride = (icon.Width * bitsPerPixel + pad - 1) / pad * pad / 8;
  kit.Icon.assign(static_cast<std::size_t>(kit.IconStride) * static_cast<std::size_t>(icon.Height), 0);
  const bool mostFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  const auto width = static_cast<std::size_t>(icon.Width), height = static_cast<std::size_t>(icon.Height);
  const auto stride = static_cast<std::size_t>(kit.IconStride), bytes = static_cast<std::size_t>(bitsPerPixel / 8);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t argb = icon.Pixels[y * width + x];
      StorePixel(kit.Icon.data() + y * stride + x * bytes, bitsPerPixel,
                 pixels[(argb >> 24) != 0 ? argb & 0xFFFFFF : kFaceRgb], mostFirst);
    }
  }

  // The font, opened and measured, the message laid out: the first of the
  // list the server has (a name with wildcards is the server's to match).
  for (const char* pattern : kFonts) {
    const xcb_font_t font = xcb_generate_id(connection);
    TRequests open(connection, true);
    open.Add(xcb_open_font_checked(connection, font, static_cast<std::uint16_t>(std::strlen(pattern)), pattern));
    TBoxText measured = LayOut(connection, font, message);
    if (open.Wait()) continue;  // no such font here
    if (measured.Refused) {
      // Without its measures the text would stand anywhere.
      throw std::runtime_error(std::string("Cannot measure the error box's text: ") + ErrorText(measured.Refused->Code));
    }
    kit.Font = font;
    kit.Ascent = measured.Ascent, kit.Descent = measured.Descent;
    kit.Lines = std::move(measured.Lines);
    kit.Ok = std::move(measured.Ok);
    break;
  }
  kit.Message = message;
  kit.Finished = true;
}
