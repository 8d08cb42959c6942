#include "uGetTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_statement.h"
#include "get_tables_reference.h"

namespace sqltables {
namespace {

using testing::kSampleStatement;
using testing::kSampleTables;
using reference::FindOwnFrom;
using reference::FromRemainder;

using Engine = void (*)(std::string_view, int, std::string&);

// Every result is checked on the fast engine and on the reference.
const std::pair<const char*, Engine> kEngines[] = {
    {"fast", &sqltables::GetTables},
    {"reference", &reference::GetTables},
};

std::string Extracted(Engine engine, std::string_view statement, int depth = 0) {
  std::string result = "stale";
  engine(statement, depth, result);
  return result;
}

// Lines joined with CR LF after each, as GetTables writes them.
std::string Joined(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct RemainderCase {
  std::string statement;
  std::string remainder;  // the output copy handed to the item split
};

TEST(FromRemainder, NormalisesAndCutsTheStatementsOwnFrom) {
  const RemainderCase cases[] = {
      {"SELECT A FROM T", "T "},
      {"select * from Tab As T1", "Tab T1 "},
      {"select * from Tab as T1", "Tab T1 "},
      {"select * from a  ,  b", "a , b "},
      {"select * from a ,b ,  d", "a,b, d "},
      {"select * from x as as y", "x as y "},
      {"select * from 'a(b' q", "'a\xFF(\xFF" "b' q "},
      {"select a from t1 order by x where y", "t1 "},
      {"select * from t1 left join t2 on (t1.a=t2.b) where x order by y",
       "t1 left join t2 on ( t1.a=t2.b) "},
      {"select a from t union select b from u", "t "},
      {"select 'x from y' from t", "t "},
      {"select * from \"a  b\" x", "\"a\xFF\xFF" "b\" x "},
      {"select a from t where b = 'x y", "t "},
      {std::string("select * from ") + std::string(30010, 'a') + ", b",
       std::string(30000, 'a')},
      // The statement's own from among nested and function froms.
      {"select a from t", "t "},
      {"select (select x from y) from t", "t "},
      {"select a from t where b in (select c from u)", "t "},
      {"select (select x from y), (select z from w) from t", "t "},
      {"select (select x from y) from t where a in (select b from c)", "t "},
      {"select substring(a from 2) from t", "t "},
      {"select trim(a from b), extract(c from d) from t", "t "},
      {"select select from from t", "t "},
      // Nested selects replaced by their own table lists.
      {"select * from (select a from t) s, u", "t s, u "},
      {"select * from (select a from t1, t2) s, t3", "{t1 t2} s, t3 "},
      {"select * from (select a from t1 join t2 on t1.x=t2.y) s", "{t1 t2} s "},
      {"select * from (select * from (select a from T) x) y", "T x y "},
      {"select * from (select a from t where b in (select c from u)) v, w",
       "t v, w "},
      {"select * from (select * from (select a from t1, t2) x, t3) y",
       "{{t1 t2} x t3} y "},
      {"select * from (select a from t1) x, (select b from t2, t3) y "
       "where z in (select c from t4)",
       "t1 x, {t2 t3} y "},
      {"SELECT A FROM MyTable WHERE X IN (SELECT B FROM U)", "MyTable "},
      {"select * from (select a from t1, t2 where q", "{t1 t2}"},
      {"select * from (select a from) s, u", " s, u "},
      {"select * from t, ((select a from u)) v", "t, ( u) v "},
      {"select * from (select a from 'p q') r", "'p\xFFq' r "},
  };
  for (const RemainderCase& c : cases) {
    EXPECT_EQ(FromRemainder(c.statement), c.remainder)
        << c.statement.substr(0, 80);
  }
}

TEST(FromRemainder, NoneWithoutSelectOrFrom) {
  const std::string_view statements[] = {
      "", " \r\n \r\n", "update t set a = 1", "(select a from t)",
      "select\ta from t", "select, a from t", "select* from t",
      "selection from t", "select 1", "select 'a from b'",
  };
  for (std::string_view statement : statements) {
    EXPECT_EQ(FromRemainder(statement), std::nullopt) << statement;
  }
}

TEST(FindOwnFrom, PairsSelectsWithFroms) {
  struct Case {
    std::vector<TextPos> selects, froms;
    std::optional<TextPos> expected;
  };
  const Case cases[] = {
      {{1}, {}, std::nullopt},
      {{1}, {10}, 10},
      {{1, 5}, {10, 20}, 20},       // nested select in the select list
      {{1, 15}, {10, 20}, 10},      // nested select after the own from
      {{1}, {10, 20, 30}, 30},      // selects used up: the last from
      {{1, 15}, {10, 20, 30}, 10},  // the from that closes the own level
      {{1, 5, 8}, {10, 20}, 20},    // as many selects as froms: the last
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindOwnFrom(c.selects, c.froms), c.expected);
  }
}

struct ResultCase {
  std::string statement;
  std::string expected;
};

TEST(GetTables, ItemsJoinCutsAndAliasLines) {
  const ResultCase cases[] = {
      {"select * from t1, t2 ,t3", Joined({"t1", "t2", "t3"})},
      {"select a from ", ""},
      {"select * from t1 a join t2 b on a.x=b.y", Joined({"t1 a", "t2 b"})},
      {"select * from t1 left outer join t2 on t1.a=t2.b", Joined({"t1", "t2"})},
      {"SELECT * FROM T1 JOIN T2 ON T1.A=T2.B", Joined({"T1", "T2"})},
      {"select * from t1 natural left join t2", Joined({"t1 natural", "t2"})},
      {"select * from t1 cross join t2", Joined({"t1 cross", "t2"})},
      {"select * from t1 join on x", Joined({"t1", "on x"})},
      {"select * from t1*, t2", Joined({"t1", "t2"})},
      {"select * from 'a,b' t", Joined({"'a", "b' t"})},
      {"select * from t1\nt2, t3", Joined({"t1", "t2", "t3"})},
      {"select * from x y z, a b c d", Joined({"z", "d", "//x y=z", "//a b c=d"})},
      {"select * from t2.beta A, T8 D, T6 as B",
       Joined({"t2.beta A", "T8 D", "T6 B"})},
      {"select * from t1 (nolock) a", Joined({"a", "//t1 nolock=a"})},
      {"select * from (select a from t1, t2) s, t3",
       Joined({"s", "t3", "//{t1 t2}=s"})},
      {"select * from (select a from t1, t2)", Joined({"", "//{t1 t2}="})},
      {"select * from (select a from t) s", Joined({"t s"})},
      {"select * from (select a from t1, t2) x y z",
       Joined({"z", "//{t1 t2}=x y z", "//x y=z"})},
      {"select * from {oj t1 left outer join t2 on t1.a=t2.b}",
       Joined({"{oj t1", "t2", "//={oj t1"})},
      {"select * from 'my table' x y", Joined({"y", "//'my table' x=y"})},
      {"select * from t a " + std::string(300, 'w'),
       Joined({std::string(255, 'w'), "//t a=" + std::string(255, 'w')})},
      // A select without a from outside quotes gives nothing.
      {"select 1", ""},
      {"select 'from t'", ""},
      // Every " select " and " from " counts, beyond any fixed table size.
      {"select " + Repeat("(select a from s), ", 40) + "x from t",
       Joined({"t"})},
      // NUL is an ordinary byte; bytes above 127 are never letters.
      {std::string("select * from a\0b c", 19), Joined({std::string("a\0b c", 5)})},
      {"select * from \xC3\x9C" "ber \xC3\xA4, Stra\xC3\x9F" "e",
       Joined({"\xC3\x9C" "ber \xC3\xA4", "Stra\xC3\x9F" "e"})},
      // The alias cap counts bytes, even inside a UTF-8 character.
      {"select * from t a " + Repeat("\xC3\xA4", 150),
       Joined({Repeat("\xC3\xA4", 127) + "\xC3",
               "//t a=" + Repeat("\xC3\xA4", 127) + "\xC3"})},
  };
  for (const auto& [name, engine] : kEngines) {
    for (const ResultCase& c : cases) {
      EXPECT_EQ(Extracted(engine, c.statement), c.expected)
          << name << ": " << c.statement.substr(0, 80);
    }
  }
}

TEST(GetTables, NestedCallsKeepItemsWholeAndQuotedBlanksMarked) {
  const ResultCase cases[] = {
      {"select * from R as E  Left join KK on (E.a=KK.y)  where a>5",
       Joined({"R E", "KK"})},
      {"select * from 'my table' x y", Joined({"'my\xFFtable' x y"})},
  };
  for (const auto& [name, engine] : kEngines) {
    for (const ResultCase& c : cases) {
      EXPECT_EQ(Extracted(engine, c.statement, 1), c.expected) << name;
    }
  }
}

TEST(GetTables, SampleStatementGivesItsThirteenLines) {
  ASSERT_EQ(kSampleStatement.size(), 378u);
  ASSERT_EQ(kSampleTables.size(), 107u);
  for (const auto& [name, engine] : kEngines) {
    EXPECT_EQ(Extracted(engine, kSampleStatement), kSampleTables) << name;
  }
}

TEST(GetTables, ResultIsResetAndStatementUntouched) {
  for (const auto& [name, engine] : kEngines) {
    EXPECT_EQ(Extracted(engine, "delete from t"), "") << name;
    const std::string statement(kSampleStatement);
    std::string result;
    engine(statement, 0, result);
    EXPECT_EQ(statement, kSampleStatement) << name;
  }
  // The result variable may hold the statement itself.
  std::string in_place(kSampleStatement);
  GetTables(in_place, 0, in_place);
  EXPECT_EQ(in_place, kSampleTables);
}

}  // namespace
}  // namespace sqltables
