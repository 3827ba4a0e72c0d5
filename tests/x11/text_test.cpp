// The X11 shell's text: UTF-8 decoded as Unicode recommends (each
// ill-formed part one U+FFFD), Latin-1 for STRING properties, lines made
// safe for a terminal, and the error box's wrapping.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "shell_x11/line.h"
#include "shell_x11/text.h"

namespace {

// The bytes given and the code points expected, with U+FFFD standing where a part is ill-formed.
struct Decoding {
  const char* name;
  std::string utf8;
  std::u32string codes;
};
void PrintTo(const Decoding& c, std::ostream* out) { *out << c.name; }

class DecodeUtf8Of : public testing::TestWithParam<Decoding> {};

TEST_P(DecodeUtf8Of, GivesTheCodePointsAndOneReplacementForEachIllFormedPart) {
  const Decoding& c = GetParam();
  EXPECT_EQ(DecodeUtf8(c.utf8), c.codes);
  // U+FFFD has a UTF-8 form of its own, so text already repaired must decode to the same code
  // points, replacements included.
  EXPECT_EQ(DecodeUtf8(ValidUtf8(c.utf8)), c.codes);  // valid UTF-8 of the same
}

// An ill-formed part is the longest start of a valid sequence, or else a single byte. E2 82 before
// "z" could have gone on, so the two give one U+FFFD; after E0 a second byte must be A0 to BF, so
// E0 80 AF breaks at once and gives three. ED A0 (a surrogate) and F4 90 (past U+10FFFF) break
// after their first byte in the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8Of,
    testing::Values(Decoding{"ascii", "Form1", U"Form1"}, Decoding{"two_bytes", "caf\xC3\xA9", U"caf\u00E9"},
                    Decoding{"three_bytes", "\xE2\x82\xAC", U"\u20AC"},
                    Decoding{"four_bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
                    Decoding{"highest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
                    Decoding{"overlong_two", "\xC0\xAF", U"\uFFFD\uFFFD"},
                    Decoding{"overlong_three", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
                    Decoding{"overlong_four", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Decoding{"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                    Decoding{"past_the_last", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Decoding{"stray_continuation", "a\x80z", U"a\uFFFDz"},
                    Decoding{"cut_short", "a\xE2\x82z", U"a\uFFFDz"},
                    Decoding{"cut_at_the_end", "a\xF0\x9F\x98", U"a\uFFFD"},
                    Decoding{"latin1_byte", "caf\xE9!", U"caf\uFFFD!"},
                    Decoding{"never_a_lead", "\xFF\xFE", U"\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<Decoding>& info) { return info.param.name; });

// U+00FF is the last code that fits in a byte; a code above it becomes one "?", however many bytes
// it takes in UTF-8.
TEST(Latin1, KeepsWhatLatin1HasAndMarksTheRest) {
  EXPECT_EQ(Latin1(U"Form1"), "Form1");
  EXPECT_EQ(Latin1(U"caf\u00E9 \u00FF"), "caf\xE9 \xFF");
  EXPECT_EQ(Latin1(U"\u0441\u0442 \u20AC"), "?? ?");
}

// The text given and what may reach the terminal for it.
struct Line {
  const char* name;
  std::string text, printed;
};
void PrintTo(const Line& c, std::ostream* out) { *out << c.name; }

class PrintableOf : public testing::TestWithParam<Line> {};

TEST_P(PrintableOf, EscapesEveryByteThatIsNotPrintable) { EXPECT_EQ(Printable(GetParam().text), GetParam().printed); }

// A backslash is doubled so that a typed \x1b can be told from an escaped ESC byte. C2 9B is
// well-formed but encodes the control U+009B, so both its bytes are escaped; its literal is split
// because \x would take the digits "31" as well. Ill-formed bytes are escaped one by one, while a
// real U+FFFD in the text passes unchanged, so the two must not be confused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableOf,
    testing::Values(Line{"plain", "strelka: Lost the connection to the display :1", "strelka: Lost the connection to the display :1"},
                    Line{"letters_of_any_script", "\xD1\x81\xD1\x82 caf\xC3\xA9", "\xD1\x81\xD1\x82 caf\xC3\xA9"},
                    Line{"escape_and_bell", "a\x1b]0;title\x07z", "a\\x1b]0;title\\x07z"},
                    Line{"newline_and_tab", "one\ntwo\tthree", "one\\ntwo\\tthree"},
                    Line{"backslash", "a\\x1b", "a\\\\x1b"},
                    Line{"delete", "a\x7f", "a\\x7f"},
                    Line{"c1_control", "a\xC2\x9B" "31m", "a\\xc2\\x9b31m"},
                    Line{"ill_formed", "a\xFF\xE2\x82z", "a\\xff\\xe2\\x82z"},
                    Line{"replacement_itself", "\xEF\xBF\xBD", "\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<Line>& info) { return info.param.name; });

// The width is in whatever unit the measuring function passed to Wrap returns.
struct Wrapping {
  const char* name;
  std::u32string text;
  int width;
  std::vector<std::u32string> lines;
};
void PrintTo(const Wrapping& c, std::ostream* out) { *out << c.name; }

class WrapOf : public testing::TestWithParam<Wrapping> {};

// Every character 1 wide: widths are lengths.
TEST_P(WrapOf, BreaksAtSpacesAndNewlinesWithinTheWidth) {
  const Wrapping& c = GetParam();
  const auto lines = Wrap(c.text, c.width, [](std::u32string_view line) { return static_cast<int>(line.size()); });
  EXPECT_EQ(lines, c.lines);
}

// A line may fill the width exactly: "Out of" is 6 wide and fits in 6. With width 0 a line still
// takes one character, without which wrapping could not advance. Empty text gives one empty line,
// not an empty list, and a blank line between two newlines is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapOf,
    testing::Values(Wrapping{"fits", U"Out of memory", 20, {U"Out of memory"}},
                    Wrapping{"at_spaces", U"Out of memory", 6, {U"Out of", U"memory"}},
                    Wrapping{"spaces_at_a_break_dropped", U"ab   cd", 3, {U"ab", U"cd"}},
                    Wrapping{"a_word_longer_than_a_line", U"abcdefgh", 3, {U"abc", U"def", U"gh"}},
                    Wrapping{"newlines", U"one\n\ntwo", 10, {U"one", U"", U"two"}},
                    Wrapping{"one_character_even_if_too_wide", U"ab", 0, {U"a", U"b"}},
                    Wrapping{"empty", U"", 10, {U""}}),
    [](const testing::TestParamInfo<Wrapping>& info) { return info.param.name; });

// A line is whole whatever goes in it: names shortened at a character with
// "…", text past its room too; escaped as Printable escapes.
TEST(Line, ShortensNamesAndTextNeverTheLine) {
  // The calls append to one line in the order they are chained.
  EXPECT_EQ(TLine().Name("strelka").Text(": X error (request ").Number(-42).Text(")").View(),
            "strelka: X error (request -42)");
  EXPECT_EQ(TLine().Name("a\x1b]0;b\n").Text(": ok").View(), "a\\x1b]0;b\\n: ok");

  // Escaped, this name needs 800 bytes. Of it 39 escapes (156 bytes) are kept with the three bytes
  // of "…", 159 in all; a fortieth would make 163. The count 39 thus holds only while kNameRoom is
  // from 159 to 162.
  const std::string odd(200, '\xff');  // each byte written as four characters
  std::string shortened;
  for (int i = 0; i < 39; ++i) shortened += "\\xff";
  EXPECT_EQ(TLine().Name(odd).Text(": Lost").View(), shortened + "\u2026: Lost");

  // A name that fills the room exactly is not shortened.
  EXPECT_EQ(TLine().Name(std::string(TLine::kNameRoom, 'n')).View(), std::string(TLine::kNameRoom, 'n'));
  // The room counts bytes, not characters: this name is two bytes too long. What is kept is 2 for
  // the "é", kNameRoom - 5 letters and 3 for the "…", again kNameRoom in total.
  const std::string wide = "\u00e9" + std::string(TLine::kNameRoom, 'n');  // a two-byte character first
  EXPECT_EQ(TLine().Name(wide).View(), "\u00e9" + std::string(TLine::kNameRoom - 5, 'n') + "\u2026");

  // A round adds 159 + 5 + 100 = 264 bytes, so the fourth already passes the 1023 allowed; the
  // later rounds check that appending to a full line does no harm.
  TLine full;
  for (int i = 0; i < 20; ++i) full.Name(odd).Text(" and ").Text(std::string(100, 't'));
  const std::string_view text = full.View();
  EXPECT_LE(text.size(), 1023U);
  EXPECT_TRUE(text.ends_with("\u2026")) << text.substr(text.size() - 20);
  // The odd bytes were escaped to ASCII on the way in, so a U+FFFD here could come only from a
  // character split at the cut.
  EXPECT_EQ(DecodeUtf8(text).find(U'\uFFFD'), std::u32string::npos) << "a character cut in two";
}

// WM_NAME's bytes: Latin-1 where they can be, UTF-8 segments of compound
// text where not (the window test has Xlib decode them).
TEST(TitleText, IsLatin1WhereItCanBeAndCompoundTextWhereNot) {
  struct Case {
    std::u32string text;
    bool compound;
    std::string bytes;
  };
  // ESC % G opens a UTF-8 segment and ESC % @ closes it. In the fourth case just the Cyrillic
  // letter is wrapped, and the "é" after it goes back to the single byte E9. U+FFFD is beyond
  // Latin-1, so it too needs a segment. Controls become "?" but a tab stays.
  const std::vector<Case> cases{
      {U"strelka", false, "strelka"},
      {U"caf\u00e9", false, "caf\xe9"},
      {U"\u0441\u0442", true, "\x1b%G\xd1\x81\xd1\x82\x1b%@"},
      {U"a\u0436b\u00e9", true, "a\x1b%G\xd0\xb6\x1b%@b\xe9"},
      {U"bad\uFFFDname", true, "bad\x1b%G\xef\xbf\xbd\x1b%@name"},
      {U"a\x01\x9b\tb", false, "a??\tb"},
      {U"", false, ""},
  };
  // The cases share one test, so the text is added to the message to show which of them failed.
  for (const Case& c : cases) {
    const TTitleText title = TitleText(c.text);
    EXPECT_EQ(title.Compound, c.compound) << EncodeUtf8(c.text);
    EXPECT_EQ(title.Bytes, c.bytes) << EncodeUtf8(c.text);
  }
}

}  // namespace
