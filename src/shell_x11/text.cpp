/*
 * Turns text into the byte forms that X properties and terminals take, and breaks it into lines of
 * a measured width. The X side works on decoded code points, the terminal side on raw bytes, since
 * a bad byte must still be shown. Both terminal functions run one walker and differ in the
 * callback that takes its units: one appends to a string, the other fills a fixed buffer and ends
 * the walk at the first unit that does not fit.
 */
#include "shell_x11/text.h"

#include "toolkit/utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>

std::string ValidUtf8(std::string_view text) { return EncodeUtf8(DecodeUtf8(text)); }

std::string Latin1(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) out += c <= 0xFF ? static_cast<char>(c) : '?';
  return out;
}

TTitleText TitleText(std::u32string_view text) {
  const auto latin1 = [](char32_t c) { return c <= 0xFF; };
  const auto control = [](char32_t c) { return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c < 0xA0); };
  TTitleText title;
  title.Compound = !std::all_of(text.begin(), text.end(), latin1);
  bool inUtf8 = false;
  for (char32_t c : text) {
    if (control(c)) c = '?';
    // True where the character does not belong in the current segment, so an escape is written
    // only at a change: 'a', U+0416, 'b' becomes a, ESC % G, D0 96, ESC % @, b.
    if (latin1(c) == inUtf8) {
      title.Bytes += inUtf8 ? "\x1b%@" : "\x1b%G";
      inUtf8 = !inUtf8;
    }
    if (inUtf8) {
      title.Bytes += EncodeUtf8(std::u32string_view(&c, 1));
    } else {
      title.Bytes += static_cast<char>(c);
    }
  }
  if (inUtf8) title.Bytes += "\x1b%@";
  return title;
}

namespace {

// Gives `piece` the text as a terminal may show it, one unit at a time (a
// well-formed printable character as it is, or one escape), until it
// returns false.
template <class Piece>
void EachPrintable(std::string_view text, Piece piece) {
  constexpr std::string_view kHex = "0123456789abcdef";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = NextCodePoint(text, at);
    // Ill-formed bytes also decode to U+FFFD, so a genuine one is told apart by its own three
    // bytes.
    const bool wellFormed = c != kReplacementCharacter || text.substr(start, at - start) == "\xEF\xBF\xBD";
    if (wellFormed && c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c != '\\') {
      if (!piece(text.substr(start, at - start))) return;
    } else if (c == '\n') {
      if (!piece("\\n")) return;
    } else if (c == '\t') {
      if (!piece("\\t")) return;
    } else if (c == '\\') {
      if (!piece("\\\\")) return;
    } else {
      // Each byte is a unit of its own: U+0085, stored as C2 85, comes out as \xc2\x85.
      for (std::size_t i = start; i < at; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::array<char, 4> escaped{'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        if (!piece(std::string_view(escaped.data(), escaped.size()))) return;
      }
    }
  }
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  EachPrintable(text, [&out](std::string_view unit) {
    out.append(unit);
    return true;
  });
  return out;
}

bool PrintableInto(std::span<char> room, std::size_t& used, std::string_view text) {
  bool whole = true;
  EachPrintable(text, [&](std::string_view unit) {
    // `used` must not exceed the room's size, or this unsigned difference wraps.
    if (unit.size() > room.size() - used) return whole = false;
    std::copy(unit.begin(), unit.end(), room.begin() + static_cast<std::ptrdiff_t>(used));
    used += unit.size();
    return true;
  });
  return whole;
}

std::vector<std::u32string> Wrap(std::u32string_view text, int width,
                                 const std::function<int(std::u32string_view)>& widthOf) {
  std::vector<std::u32string> lines(1);
  std::size_t wordStart = 0;
  bool broken = false;  // the line started at a break: its spaces go
  for (const char32_t c : text) {
    std::u32string& line = lines.back();
    if (c == '\n') {
      lines.emplace_back();
      wordStart = 0;
      broken = false;
      continue;
    }
    if (broken && line.empty() && c == ' ') continue;
    line.push_back(c);
    if (c == ' ') wordStart = line.size();
    // A lone character stays even where it is too wide, since moving it on would only leave an
    // empty line.
    if (line.size() == 1 || widthOf(line) <= width) continue;
    std::u32string moved;
    // With width 5 and one unit a character, "ab cdef" overflows at 'e': "cde" moves down and "ab"
    // stays. An overflowing space makes wordStart equal the size and takes the other branch.
    if (wordStart > 0 && wordStart < line.size()) {
      moved.assign(line.begin() + static_cast<std::ptrdiff_t>(wordStart), line.end());
      line.resize(wordStart);
    } else {
      moved.push_back(line.back());
      line.pop_back();
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    while (!moved.empty() && moved.front() == ' ') moved.erase(moved.begin());
    // Nothing but a space overflowed, so the spaces that follow it are to be skipped as well.
    broken = moved.empty();
    lines.push_back(std::move(moved));
    wordStart = 0;
  }
  return lines;
}
