// The authority file read as libXau reads it: the first cookie of the one
// kind handed on whose family and address, and display number, match (a
// wild family or an empty number matching any); nothing from a file cut
// short within an entry.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "shell_x11/authority.h"

namespace {

// One entry of the file, as xauth writes it.
std::string Entry(std::uint16_t family, const std::string& address, const std::string& display, const std::string& name,
                  const std::string& data) {
  // A field is its length in two bytes, high byte first, then the bytes themselves: "desk" becomes
  // 00 04 and the four letters. A text over 65535 bytes would lose the top of its length.
  const auto counted = [](const std::string& text) {
    // Braces make a string of exactly two chars, so a zero high byte is kept and does not end the
    // string.
    return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)} + text;
  };
  return std::string{static_cast<char>(family >> 8), static_cast<char>(family & 0xFF)} + counted(address) +
         counted(display) + counted(name) + counted(data);
}

const std::string kMit(kCookieName);
const std::string kHost = "desk";

// One case: the file's bytes, the three values asked for, and the cookie data expected, nullopt
// where nothing may be found.
struct Lookup {
  const char* name;
  std::string file;
  std::uint16_t family;
  std::string address;
  std::string display;
  std::optional<std::string> data;  // the cookie found, if any
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in Lookup's namespace;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const Lookup& c, std::ostream* out) { *out << c.name; }

class FindCookieIn : public testing::TestWithParam<Lookup> {};

TEST_P(FindCookieIn, GivesTheFirstMatchingCookieOfItsKind) {
  const Lookup& c = GetParam();
  const std::optional<TCookie> found = FindCookie(c.file, c.family, c.address, c.display);
  // ASSERT, not EXPECT: a cookie found where none is expected must stop the test here, before the
  // empty c.data is dereferenced below.
  ASSERT_EQ(found.has_value(), c.data.has_value());
  if (found) {
    EXPECT_EQ(found->Name, kMit);
    EXPECT_EQ(found->Data, *c.data);
  }
}

// Strings with a zero byte inside are given their length (4 or 3), as a bare literal would end at
// the zero. The 20 bytes kept in cut_short are the family (2), address (6), display (3), the
// name's length (2) and seven bytes of the name, so the entry matches as far as it goes and must
// still be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindCookieIn,
    testing::Values(
        Lookup{"this_host", Entry(kFamilyLocal, kHost, "0", kMit, "A"), kFamilyLocal, kHost, "0", "A"},
        Lookup{"another_host", Entry(kFamilyLocal, "other", "0", kMit, "A"), kFamilyLocal, kHost, "0", std::nullopt},
        Lookup{"another_display", Entry(kFamilyLocal, kHost, "1", kMit, "A"), kFamilyLocal, kHost, "0", std::nullopt},
        Lookup{"another_family", Entry(kFamilyInternet, kHost, "0", kMit, "A"), kFamilyLocal, kHost, "0", std::nullopt},
        Lookup{"a_wild_entry", Entry(kFamilyWild, "", "", kMit, "W"), kFamilyLocal, kHost, "5", "W"},
        Lookup{"any_display", Entry(kFamilyLocal, kHost, "", kMit, "A"), kFamilyLocal, kHost, "7", "A"},
        Lookup{"the_network",
               Entry(kFamilyLocal, kHost, "0", kMit, "A") + Entry(kFamilyInternet, std::string("\x0a\x00\x00\x01", 4), "0", kMit, "N"),
               kFamilyInternet, std::string("\x0a\x00\x00\x01", 4), "0", "N"},
        Lookup{"the_first_of_two",
               Entry(kFamilyLocal, kHost, "0", kMit, "first") + Entry(kFamilyLocal, kHost, "0", kMit, "second"),
               kFamilyLocal, kHost, "0", "first"},
        Lookup{"another_kind_passed_over",
               Entry(kFamilyLocal, kHost, "0", "XDM-AUTHORIZATION-1", "X") + Entry(kFamilyLocal, kHost, "0", kMit, "A"),
               kFamilyLocal, kHost, "0", "A"},
        Lookup{"binary_data", Entry(kFamilyLocal, kHost, "0", kMit, std::string("\x00\xff\x10", 3)), kFamilyLocal,
               kHost, "0", std::string("\x00\xff\x10", 3)},
        Lookup{"cut_short", Entry(kFamilyLocal, kHost, "0", kMit, "ABCD").substr(0, 20), kFamilyLocal, kHost, "0",
               std::nullopt},
        Lookup{"empty", "", kFamilyLocal, kHost, "0", std::nullopt}));

}  // namespace
