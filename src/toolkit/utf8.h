#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Unicode text as the platforms want it: UTF-8 (the program's own texts, a
// file's name, which may be any bytes) and UTF-16 (Windows' wide
// characters), converted by the program itself: the conversions cannot
// fail, and the one into fixed room allocates nothing.

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One code point from `text` at `at`; `at` moves past what it took (one
// byte at least). Each ill-formed part (an overlong form, a surrogate, a
// code point past U+10FFFF, a stray or missing continuation byte) is one
// U+FFFD, as Unicode recommends (maximal subparts).
char32_t NextCodePoint(std::string_view text, std::size_t& at);

// The code points of UTF-8 text, and back.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

// UTF-16, and back (a lone surrogate is U+FFFD).
std::u16string EncodeUtf16(std::u32string_view text);
std::u32string DecodeUtf16(std::u16string_view text);

// UTF-8 text as UTF-16 in `room`, ended by a NUL: whole code points as long
// as they fit, then "…" where some did not. Returns the units written
// before the NUL. Allocates nothing.
std::size_t Utf16Into(std::span<char16_t> room, std::string_view text);
