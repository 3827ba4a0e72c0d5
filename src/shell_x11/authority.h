#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The X authority file (XAUTHORITY, or ~/.Xauthority): the cookies that let
// a client in. Read by the program itself, so that connecting never goes
// through libXau (which drops a cookie silently when its memory is refused).

// The address families the file names its entries by.
inline constexpr std::uint16_t kFamilyInternet = 0;
inline constexpr std::uint16_t kFamilyInternet6 = 6;
inline constexpr std::uint16_t kFamilyLocal = 256;
inline constexpr std::uint16_t kFamilyWild = 65535;

// The one kind of cookie the program hands on.
inline constexpr std::string_view kCookieName = "MIT-MAGIC-COOKIE-1";

struct TCookie {
  std::string Name;
  std::string Data;
};

// The file's cookie for a display, as libXau picks it: the first entry of
// the kind above whose family and address match (or either family is
// FamilyWild), and whose display number matches (or either is empty). None
// where no entry matches, or the file's bytes end within an entry.
std::optional<TCookie> FindCookie(std::string_view file, std::uint16_t family, std::string_view address,
                                  std::string_view display);
