#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/utf8.h"

// Text as X and a terminal want it. The program's texts are UTF-8 (its
// file's name, its messages), but a file's name is only bytes and may not
// be valid UTF-8.

// The text as valid UTF-8: each ill-formed part as U+FFFD.
std::string ValidUtf8(std::string_view text);

// The text in Latin-1 (ISO 8859-1, the encoding of a STRING property), each
// code point that Latin-1 lacks as '?'.
std::string Latin1(std::u32string_view text);

// WM_NAME's text: Latin-1 (a STRING) where the text has no other
// characters; else COMPOUND_TEXT, its Latin-1 parts as they are and the rest
// in UTF-8 segments (ESC % G ... ESC % @), which Xlib's readers decode.
// Control characters other than tab and newline become '?'.
struct TTitleText {
  bool Compound = false;
  std::string Bytes;
};
TTitleText TitleText(std::u32string_view text);

// The text for a line on a terminal: printable UTF-8 as it is, every other
// byte escaped (\n, \t, \\, \xNN) so that no control character reaches it.
std::string Printable(std::string_view text);

// The same, written into `room` from `used` on, without allocating: whole
// units as long as they fit (`used` grows by what was written); false where
// some did not.
bool PrintableInto(std::span<char> room, std::size_t& used, std::string_view text);

// Lines no wider than `width` as `widthOf` measures them: broken at each
// newline, and at spaces where a line has any (else between characters);
// the spaces at a break are dropped.
std::vector<std::u32string> Wrap(std::u32string_view text, int width,
                                 const std::function<int(std::u32string_view)>& widthOf);
