/*
 * Converts text between UTF-8, UTF-16 and code points, putting U+FFFD in place of ill-formed input
 * instead of reporting an error. UTF-8 is read in one place, NextCodePoint, which both DecodeUtf8
 * and Utf16Into call in a loop, so the two agree on where each bad part ends. The caller's index
 * carries the position between those calls; the functions share no other state.
 */
#include "toolkit/utf8.h"

#include <algorithm>

namespace {

// How many bytes follow a lead byte, and the range the first of them must be
// in (which rules out overlong forms, surrogates and code points past
// U+10FFFF); none for a byte that cannot lead.
struct Lead {
  int Following = -1;
  unsigned char Low = 0x80, High = 0xBF;
};

Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {0};
  if (byte >= 0xC2 && byte <= 0xDF) return {1};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  // Left for 0x80 to 0xC1 and 0xF5 to 0xFF; the default Following of -1 marks them.
  return {};
}

}  // namespace

// Needs at < text.size(), since the first byte is read unchecked.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = static_cast<unsigned char>(text[at++]);
  const Lead lead = LeadOf(byte);
  if (lead.Following < 0) return kReplacementCharacter;
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three following
  // bytes. 0xE2 has two, so it gives 2.
  char32_t code = lead.Following == 0 ? byte : byte & (0x3Fu >> lead.Following);
  for (int k = 0; k < lead.Following; ++k) {
    if (at >= text.size()) return kReplacementCharacter;
    const auto next = static_cast<unsigned char>(text[at]);
    const unsigned char low = k == 0 ? lead.Low : 0x80, high = k == 0 ? lead.High : 0xBF;
    // Left in place, it is read as a lead by the next call: E2 41 gives U+FFFD, then "A".
    if (next < low || next > high) return kReplacementCharacter;  // the byte is not taken
    code = code << 6 | (next & 0x3Fu);
    ++at;
  }
  return code;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string codes;
  for (std::size_t at = 0; at < text.size();) codes.push_back(NextCodePoint(text, at));
  return codes;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}


std::u16string EncodeUtf16(std::u32string_view text) {
  std::u16string out;
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200,
      // give 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::u32string DecodeUtf16(std::u16string_view text) {
  std::u32string codes;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
      codes += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00));
      ++at;
    } else {
      // A high surrogate arrives here only without its partner; the unit after it is not skipped
      // and is decoded by itself.
      codes += high || low ? kReplacementCharacter : static_cast<char32_t>(unit);
    }
  }
  return codes;
}

std::size_t Utf16Into(std::span<char16_t> room, std::string_view text) {
  // Without this, room.size() - 1 below would wrap round.
  if (room.empty()) return 0;
  constexpr char16_t kShortened = 0x2026;  // "…"
  std::size_t used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, at);
    const std::size_t units = c >= 0x10000 ? 2 : 1;
    // Room for this, the mark where more would follow, and the ending NUL.
    const std::size_t needed = units + (at < text.size() ? 1 : 0) + 1;
    // With room for 4, "abc" fits whole, but "abcd" stops at "c" (2 + 3 > 4) and becomes "ab…".
    // The place kept after each earlier character means the mark always fits, except in a room of
    // one unit, which gets the NUL alone.
    if (used + needed > room.size()) {
      if (used + 2 <= room.size()) room[used++] = kShortened;
      break;
    }
    if (units == 2) {
      room[used++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      room[used++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      room[used++] = static_cast<char16_t>(c);
    }
  }
  room[std::min(used, room.size() - 1)] = 0;
  return used;
}
