#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "uGetTables.h"

namespace sqltables {
namespace {

TEST(DropCutCharacters, DropsOnlySequencesCutShort) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"t a\r\n", "t a\r\n"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // Cut at the end, and before a line end, at each byte of each length.
      {"x\xC3", "x"},
      {"x\xE2\x82\r\n", "x\r\n"},
      {"x\xE2\r\ny", "x\r\ny"},
      {"x\xF0\x9F\x98", "x"},
      {"\xF0\x9F\r\n", "\r\n"},
      // A lead byte after a cut one begins a sequence of its own.
      {"\xC3\xC3\xA9", "\xC3\xA9"},
      // Bytes that are not UTF-8 for any other reason are not this one's.
      {"\xFF a \x80 \xC0\x80", "\xFF a \x80 \xC0\x80"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    DropCutCharacters(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Where the extraction's byte limits fall inside a character, the text
// comes out as if they fell before it.
TEST(DropCutCharacters, LimitsFallBeforeTheCharacter) {
  const std::string e_acute = "\xC3\xA9";
  std::string accents;
  for (int i = 0; i < 9; ++i) accents += e_acute;
  // An alias longer than 255 bytes, and a FROM list longer than 30,000,
  // each cut inside its last character.
  const std::string alias = "select * from a b " + std::string(254, 'x');
  const std::string from_list = "select * from " + std::string(29981, 'x') + accents;
  struct Case {
    std::string statement;
    std::string without_the_cut;  // the statement up to the cut character
  };
  const Case cases[] = {
      {alias + e_acute, alias},
      {from_list + e_acute, from_list},
  };
  for (const Case& c : cases) {
    std::string cut;
    GetTables(c.statement, 0, cut);
    ASSERT_NE(cut.find("\xC3\r\n"), std::string::npos) << c.statement.size();
    DropCutCharacters(cut);
    std::string expected;
    GetTables(c.without_the_cut, 0, expected);
    EXPECT_EQ(cut, expected) << c.statement.size();
  }
}

}  // namespace
}  // namespace sqltables
