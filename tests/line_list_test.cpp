#include "text/line_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace sqltables {
namespace {

std::vector<std::string> Lines(const LineList& list) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < list.LineCount(); ++i) {
    lines.push_back(list.LineAt(i));
  }
  return lines;
}

TEST(LineList, AssignTextBreaksAtCrLfCrAndLf) {
  using V = std::vector<std::string>;
  const std::pair<std::string_view, V> cases[] = {
      {"", V{}},
      {"\r\n", V{""}},
      {"a\r\nb\r\n", V{"a", "b"}},
      {"a\rb\nc", V{"a", "b", "c"}},
      {"a\n\rb", V{"a", "", "b"}},
      {"a\r\r\nb", V{"a", "", "b"}},
      {"a\r\n\r\n", V{"a", ""}},
      {"a", V{"a"}},
  };
  for (const auto& [text, expected] : cases) {
    LineList list;
    list.AppendLine("stale");
    list.AssignText(text);
    EXPECT_EQ(Lines(list), expected) << testing::PrintToString(text);
  }
}

TEST(LineList, JoinedTextEndsEveryLineWithCrLf) {
  LineList list;
  EXPECT_EQ(list.JoinedText(), "");
  list.AppendLine("");
  EXPECT_EQ(list.JoinedText(), "\r\n");
  list.AppendLine("b");
  list.AppendLine("b");
  EXPECT_EQ(list.JoinedText(), "\r\nb\r\nb\r\n");

  LineList round_trip;
  round_trip.AssignText(list.JoinedText());
  EXPECT_EQ(Lines(round_trip), Lines(list));
}

TEST(LineList, EditsKeepOrder) {
  LineList list;
  list.AssignText("a\r\nb\r\nc");
  list.RemoveLine(1);
  list.ReplaceLine(1, "C");
  list.AppendLine("d");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "C", "d"}));
}

}  // namespace
}  // namespace sqltables
