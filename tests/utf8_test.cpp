// Text between UTF-8 and Windows' UTF-16, converted by the program: whole
// code points both ways, a lone surrogate as U+FFFD, and text too long for
// its fixed room cut with "…" at a code point's edge, never left empty.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "toolkit/utf8.h"

namespace {

TEST(Utf16, GoesBothWaysWithSurrogatePairsBeyondTheFirstPlane) {
  const std::u32string text = U"Form1 \u00e9\u07ff\u0800\uffff\U00010000\U0010FFFF";
  const std::u16string wide = EncodeUtf16(text);
  EXPECT_EQ(wide, u"Form1 \u00e9\u07ff\u0800\uffff\U00010000\U0010FFFF");
  EXPECT_EQ(DecodeUtf16(wide), text);
  EXPECT_EQ(DecodeUtf16(std::u16string{u'a', 0xD800, u'b', 0xDC00}), U"a\uFFFDb\uFFFD");
}

struct Cut {
  const char* name;
  std::size_t room;
  std::string utf8;
  std::u16string wide;
};
void PrintTo(const Cut& c, std::ostream* out) { *out << c.name; }

class Utf16IntoRoom : public testing::TestWithParam<Cut> {};

TEST_P(Utf16IntoRoom, HoldsWholeCodePointsThenTheMark) {
  const Cut& c = GetParam();
  std::array<char16_t, 600> room{};
  room.fill(u'#');
  const std::size_t used = Utf16Into(std::span<char16_t>(room.data(), c.room), c.utf8);
  EXPECT_EQ(std::u16string(room.data(), used), c.wide);
  EXPECT_EQ(room[used], 0) << "not ended";
  EXPECT_EQ(room[c.room], u'#') << "written past the room";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16IntoRoom,
    testing::Values(Cut{"fits", 8, "Form1", u"Form1"}, Cut{"fits_exactly", 6, "Form1", u"Form1"},
                    Cut{"one_too_many", 5, "Form1", u"For\u2026"},
                    Cut{"a_pair_not_split", 5, "ab\xF0\x90\x80\x80z", u"ab\u2026"},
                    Cut{"ill_formed", 8, "a\xFFz", u"a\uFFFDz"}, Cut{"no_room_but_the_end", 1, "Form1", u""},
                    Cut{"long_message", 512, std::string(600, 'x'), std::u16string(510, u'x') + u"\u2026"}));

}  // namespace
