#include "text/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace sqltables {
namespace {

struct FindCase {
  std::string_view pattern;
  std::string_view text;
  TextPos start;  // FindFrom only
  TextPos expected;
};

TEST(FindText, FirstOccurrenceOrZero) {
  const FindCase cases[] = {
      {"b", "abcb", 0, 2},  {"cb", "abcb", 0, 3}, {"x", "abcb", 0, 0},
      {"", "abc", 0, 0},    {"abcd", "abc", 0, 0}, {"a", "", 0, 0},
      {"  ", "a   b", 0, 2}, {std::string_view("\0", 1), std::string_view("a\0", 2), 0, 2},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(FindText(c.pattern, c.text), c.expected)
        << c.pattern << " in " << c.text;
  }
}

TEST(FindFrom, PositionInWholeTextFromStart) {
  // Blanks at positions 2 and 4.
  const FindCase cases[] = {
      {" ", "a b c", 1, 2}, {" ", "a b c", 2, 2},  {" ", "a b c", 3, 4},
      {" ", "a b c", 5, 0}, {" ", "a b c", 99, 0}, {"", "a b c", 1, 0},
      // A start below 1 searches everything but still offsets the result.
      {" ", "a b c", 0, 1}, {" ", "a b c", -1, 0}, {"a", "a b c", 0, 0},
      {" ", "a b c", INT_MIN, INT_MIN + 1},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(FindFrom(c.pattern, c.text, c.start), c.expected)
        << "start " << c.start;
  }
}

TEST(FindLastChar, LastOccurrenceOrZero) {
  EXPECT_EQ(FindLastChar('}', "{a}b}c"), 5);
  EXPECT_EQ(FindLastChar('}', "abc"), 0);
  EXPECT_EQ(FindLastChar(' ', ""), 0);
  EXPECT_EQ(FindLastChar('\xFF', "a\xFF"), 2);
}

TEST(CopyRange, ClampsStartAndCount) {
  struct Case {
    TextPos start, count;
    std::string_view expected;
  };
  const Case cases[] = {
      {1, 2, "ab"},     {0, 2, "ab"},  {-5, 2, "ab"},     {3, 2, "cd"},
      {6, 1, "f"},      {7, 1, ""},    {2, -1, ""},       {2, 0, ""},
      {4, 999, "def"},  {1, LLONG_MAX, "abcdef"},        {LLONG_MIN, 1, "a"},
      {LLONG_MAX, LLONG_MAX, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyRange("abcdef", c.start, c.count), c.expected)
        << c.start << "," << c.count;
  }
  EXPECT_EQ(CopyRange("", 1, 5), "");
}

TEST(DeleteRange, RemovesAtMostCountFromStart) {
  struct Case {
    TextPos start, count;
    std::string_view expected;
  };
  const Case cases[] = {
      {2, 2, "adef"},  {0, 2, "abcdef"},  {-1, 9, "abcdef"}, {7, 1, "abcdef"},
      {3, 0, "abcdef"}, {3, -2, "abcdef"}, {4, 999, "abc"},  {1, LLONG_MAX, ""},
  };
  for (const Case& c : cases) {
    std::string text = "abcdef";
    DeleteRange(text, c.start, c.count);
    EXPECT_EQ(text, c.expected) << c.start << "," << c.count;
  }
  std::string empty;
  DeleteRange(empty, 1, 1);
  EXPECT_EQ(empty, "");
}

TEST(InsertText, ClampsPosition) {
  struct Case {
    std::string_view piece;
    std::string_view text;
    TextPos position;
    std::string_view expected;
  };
  const Case cases[] = {
      {"XY", "abc", 2, "aXYbc"}, {"XY", "abc", 0, "XYabc"},
      {"XY", "abc", LLONG_MIN, "XYabc"}, {"XY", "abc", 4, "abcXY"},
      {"XY", "abc", 999, "abcXY"}, {"", "abc", 2, "abc"},
      {"XY", "", 5, "XY"},
  };
  for (const Case& c : cases) {
    std::string text(c.text);
    InsertText(c.piece, text, c.position);
    EXPECT_EQ(text, c.expected) << c.piece << " at " << c.position;
  }
}

struct ReplaceCase {
  std::string_view text, old_text, new_text, expected;
};

TEST(ReplaceAll, OnePassWithoutRescan) {
  const ReplaceCase cases[] = {
      {"a     b", "  ", " ", "a   b"},    // five blanks become three
      {"a   b", "  ", " ", "a  b"},       // three become two
      {"a    b", "  ", " ", "a  b"},      // four become two
      {"f((x", "(", " ( ", "f (  ( x"},   // padded once, never loops
      {"a  ,b", " ,", ",", "a ,b"},       // the new pair is not looked at
      {"x as as y", " as ", " ", "x as y"},
      {"a*b**", "*", "", "ab"},
      {"abc", "", "X", "abc"},
      {"", "a", "b", ""},
      {"Join JOIN", "join", "-", "Join JOIN"},  // case significant
  };
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.old_text, c.new_text), c.expected)
        << c.text;
  }
}

TEST(ReplaceAllNoCase, FoldsOnlyAsciiLetters) {
  const ReplaceCase cases[] = {
      {"t1 Join t2 JOIN t3 jOiN t4", " join ", ",", "t1,t2,t3,t4"},
      {"Ab AS Cd", " as ", " ", "Ab Cd"},       // text around keeps its case
      {"t1 J\xD3IN t2", " join ", ",", "t1 J\xD3IN t2"},  // accented O
      {"a\xC1" "b", "\xE1", "-", "a\xC1" "b"},  // codes above 127 fold never
      {"[{", "[", "x", "x{"},                    // '{' is no folded '['
      {"A@a", "@", "", "Aa"},
  };
  for (const ReplaceCase& c : cases) {
    EXPECT_EQ(ReplaceAllNoCase(c.text, c.old_text, c.new_text), c.expected)
        << c.text;
  }
}

TEST(TrimBlanks, RemovesCodesUpTo32AtBothEnds) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  a b  ", "a b"},
      {"\t\r\n\x01x\x01\r\n", "x"},
      {"\x7F" "a\xA0", "\x7F" "a\xA0"},
      {"\xFF a \xFF", "\xFF a \xFF"},
      {" \t \r\n ", ""},
      {"", ""},
      {std::string_view("\0a\0", 3), "a"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(TrimBlanks(text), expected);
  }
}

TEST(LowerAscii, ChangesOnlyAToZ) {
  EXPECT_EQ(LowerAscii("SELECT @[`{ Az"), "select @[`{ az");
  EXPECT_EQ(LowerAscii("\xC9\xE9\xFF"), "\xC9\xE9\xFF");
  EXPECT_EQ(LowerAscii(""), "");
}

}  // namespace
}  // namespace sqltables
